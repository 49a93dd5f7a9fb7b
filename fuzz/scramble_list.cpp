// "veilwork-desktop.json" as a damaged or hand-edited file may hold it:
// reading either refuses, or gives a list that writes and reads back to the
// same bytes once its options are normalised.

#include "app/Services/ScrambleListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace Vantrel::App::Services;

std::vector<SavedScramble> Normalised(const ScrambleListFile::Contents& contents) {
    std::vector<SavedScramble> list;
    if (!contents.Scrambles)
        return list;
    for (const auto& entry : *contents.Scrambles) {
        if (entry && entry->Target)
            list.push_back({*entry->Target, SavedScramble::IgnoringCase(
                                                entry->Options.value_or(Vantrel::Veilwork::ScrambleOptions{}))});
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto contents =
            ScrambleListFile::Read(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        const ScrambleDefaults defaults = contents.Scramble.value_or(ScrambleDefaults{});
        const QByteArray written = ScrambleListFile::Write(Normalised(contents), defaults);
        const auto again = ScrambleListFile::Read(written);
        if (ScrambleListFile::Write(Normalised(again), again.Scramble.value_or(ScrambleDefaults{})) != written)
            std::abort();
    } catch (const ScrambleListFormatException&) {}
    return 0;
}
