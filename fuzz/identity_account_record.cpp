// "account.json": whatever reads as a record is written and read back alike.
#include "Platform/Identity/AuthenticationRecord.h"

#include <cstddef>
#include <cstdint>

// Bytes that parse as a record go through Serialize and Deserialize once more, and a result
// unequal to the first record traps; a format exception is an accepted outcome, and the run ends
// normally.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Platform::Identity;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const AuthenticationRecord record = AuthenticationRecordJson::Deserialize(text);
        if (!(AuthenticationRecordJson::Deserialize(AuthenticationRecordJson::Serialize(record)) == record))
            __builtin_trap();
    } catch (const AuthenticationRecordFormatException&) {}
    return 0;
}
