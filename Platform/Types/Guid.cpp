#include "Platform/Types/Guid.h"

#include "Platform/Types/Decimal.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace Vantrel::Platform {

namespace {

// Text position of each byte (in wire order) in the 32 hexadecimal digits.
constexpr int TextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int HexValue(QChar c) {
    char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

std::optional<Guid> ParseGuid(QStringView text) {
    text = text.trimmed();
    if (text.size() == 38 && ((text.front() == u'{' && text.back() == u'}') ||
                              (text.front() == u'(' && text.back() == u')'))) {
        text = text.mid(1, 36);
    }
    QString digits;
    if (text.size() == 36) {
        if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-') return std::nullopt;
        digits.reserve(32);
        for (qsizetype i = 0; i < 36; ++i) {
            if (i != 8 && i != 13 && i != 18 && i != 23) digits += text[i];
        }
    } else if (text.size() == 32) {
        digits = text.toString();
    } else {
        return std::nullopt;
    }
    uint8_t textBytes[16];
    for (int i = 0; i < 16; ++i) {
        int high = HexValue(digits[2 * i]), low = HexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        textBytes[i] = uint8_t(high * 16 + low);
    }
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i) bytes[size_t(i)] = textBytes[TextOrder[i]];
    return Guid(bytes);
}

}  // namespace

constinit const Guid Guid::Empty{};

Guid Guid::FromBytes(const QByteArray& bytes) {
    if (bytes.size() != 16) throw std::invalid_argument("A GUID is made from exactly 16 bytes.");
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 16; ++i) b[size_t(i)] = uint8_t(bytes[i]);
    return Guid(b);
}

Guid Guid::NewGuid() {
    std::array<uint8_t, 16> b{};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (int i = 0; i < 16; ++i) b[size_t(i)] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    b[7] = uint8_t((b[7] & 0x0F) | 0x40);  // version 4 (high byte of the third group)
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

QByteArray Guid::ToByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), 16);
}

QString Guid::ToString() const {
    static const char Hex[] = "0123456789abcdef";
    uint8_t textBytes[16];
    for (int i = 0; i < 16; ++i) textBytes[TextOrder[i]] = bytes_[size_t(i)];
    char out[36];
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
        out[o++] = Hex[textBytes[i] >> 4];
        out[o++] = Hex[textBytes[i] & 15];
    }
    return QString::fromLatin1(out, 36);
}

Guid Guid::Parse(QStringView text) {
    if (auto g = ParseGuid(text)) return *g;
    throw FormatException("The text \"" + text.toString().left(40).toStdString() +
                          "\" is not a GUID; use 32 hexadecimal digits, optionally as 8-4-4-4-12 groups.");
}

std::optional<Guid> Guid::TryParse(QStringView text) { return ParseGuid(text); }

int Guid::CompareSql(const Guid& a, const Guid& b) {
    static constexpr int Order[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    for (int i : Order) {
        if (a.bytes_[size_t(i)] != b.bytes_[size_t(i)]) return a.bytes_[size_t(i)] < b.bytes_[size_t(i)] ? -1 : 1;
    }
    return 0;
}

}  // namespace Vantrel::Platform
