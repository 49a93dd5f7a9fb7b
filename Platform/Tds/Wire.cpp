/*
 * Holds the out-of-line parts of the byte writer and reader: length-prefixed UTF-16 text, the end
 * of an in-memory source, and the exception for malformed data.
 */
#include "Platform/Tds/Wire.h"

namespace Vantrel::Platform::Tds {

void ByteWriter::BVarChar(QStringView text) {
    // The prefix is one byte, so 256 units would be announced as 0.
    if (text.size() > 255)
        ThrowProtocol(QStringLiteral("a name longer than 255 characters"));
    U8(uint8_t(text.size()));
    Utf16(text);
}

void ByteWriter::UsVarChar(QStringView text) {
    if (text.size() > 65535)
        ThrowProtocol(QStringLiteral("a text longer than 65535 characters"));
    U16(uint16_t(text.size()));
    Utf16(text);
}

void MemorySource::Refill() { ThrowProtocol(QStringLiteral("data ended in the middle of a value")); }

void ThrowProtocol(const QString& what) {
    throw TdsException(QStringLiteral("The SQL Server connection received data it could not understand (%1). "
                                      "Check that the server is SQL Server and try again.")
                           .arg(what));
}

}  // namespace Vantrel::Platform::Tds
