#include "Platform/Tds/Protocol/ByteWriter.h"

#include <stdexcept>

namespace Vantrel::Platform::Tds {

QByteArray ByteWriter::ToByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), qsizetype(bytes_.size()));
}

void ByteWriter::BVarChar(QStringView text) {
    if (text.size() > 255)
        throw std::invalid_argument("A name sent to the server is longer than 255 characters.");
    U8(uint8_t(text.size()));
    Utf16(text);
}

void ByteWriter::UsVarChar(QStringView text) {
    if (text.size() > 65535)
        throw std::invalid_argument("A text sent to the server is longer than 65535 characters.");
    U16(uint16_t(text.size()));
    Utf16(text);
}

}  // namespace Vantrel::Platform::Tds
