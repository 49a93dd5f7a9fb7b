// "desktop.json" as a damaged or hand-edited file may hold it: reading
// either gives settings that write and read back the same, or refuses.

#include "Desktop/Settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Desktop::Settings;
    try {
        const DesktopSettings settings =
            SettingsFile::Read(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        if (!(SettingsFile::Read(SettingsFile::Write(settings)) == settings))
            std::abort();
    } catch (const SettingsFormatException&) {}
    return 0;
}
