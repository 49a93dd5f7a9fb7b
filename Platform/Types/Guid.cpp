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
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads "0x" and 1..maxDigits hexadecimal digits at `at`, moving past them.
std::optional<uint32_t> ReadHexField(const QString& text, qsizetype& at, int maxDigits) {
    if (at + 2 > text.size() || text[at] != u'0' || (text[at + 1] != u'x' && text[at + 1] != u'X'))
        return std::nullopt;
    at += 2;
    uint32_t value = 0;
    int count = 0;
    while (at < text.size() && HexValue(text[at]) >= 0) {
        if (++count > maxDigits)
            return std::nullopt;
        value = value * 16 + uint32_t(HexValue(text[at++]));
    }
    if (count == 0)
        return std::nullopt;
    return value;
}

bool ReadChar(const QString& text, qsizetype& at, char16_t c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// The hexadecimal-fields form {0x00112233,0x4455,0x6677,{0x88,...,0xff}}; white
// space between the parts is ignored.
std::optional<Guid> ParseGuidFields(QStringView text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            compact += c;
    }
    qsizetype at = 0;
    if (!ReadChar(compact, at, u'{'))
        return std::nullopt;
    auto a = ReadHexField(compact, at, 8);
    if (!a || !ReadChar(compact, at, u','))
        return std::nullopt;
    auto b = ReadHexField(compact, at, 4);
    if (!b || !ReadChar(compact, at, u','))
        return std::nullopt;
    auto c = ReadHexField(compact, at, 4);
    if (!c || !ReadChar(compact, at, u',') || !ReadChar(compact, at, u'{'))
        return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(*a >> (8 * i));
    for (int i = 0; i < 2; ++i)
        bytes[size_t(4 + i)] = uint8_t(*b >> (8 * i));
    for (int i = 0; i < 2; ++i)
        bytes[size_t(6 + i)] = uint8_t(*c >> (8 * i));
    for (int i = 8; i < 16; ++i) {
        if (i > 8 && !ReadChar(compact, at, u','))
            return std::nullopt;
        auto byte = ReadHexField(compact, at, 2);
        if (!byte)
            return std::nullopt;
        bytes[size_t(i)] = uint8_t(*byte);
    }
    if (!ReadChar(compact, at, u'}') || !ReadChar(compact, at, u'}') || at != compact.size())
        return std::nullopt;
    return Guid(bytes);
}

std::optional<Guid> ParseGuid(QStringView text) {
    text = text.trimmed();
    if (text.startsWith(u'{') && text.size() != 38)
        return ParseGuidFields(text);
    if (text.size() == 38 &&
        ((text.front() == u'{' && text.back() == u'}') || (text.front() == u'(' && text.back() == u')'))) {
        text = text.mid(1, 36);
    }
    QString digits;
    if (text.size() == 36) {
        if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
            return std::nullopt;
        digits.reserve(32);
        for (qsizetype i = 0; i < 36; ++i) {
            if (i != 8 && i != 13 && i != 18 && i != 23)
                digits += text[i];
        }
    } else if (text.size() == 32) {
        digits = text.toString();
    } else {
        return std::nullopt;
    }
    uint8_t textBytes[16];
    for (int i = 0; i < 16; ++i) {
        int high = HexValue(digits[2 * i]), low = HexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        textBytes[i] = uint8_t(high * 16 + low);
    }
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i)
        bytes[size_t(i)] = textBytes[TextOrder[i]];
    return Guid(bytes);
}

}  // namespace

constinit const Guid Guid::Empty{};

Guid Guid::FromBytes(const QByteArray& bytes) {
    if (bytes.size() != 16)
        throw std::invalid_argument("A GUID is made from exactly 16 bytes.");
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 16; ++i)
        b[size_t(i)] = uint8_t(bytes[i]);
    return Guid(b);
}

Guid Guid::NewGuid() {
    std::array<uint8_t, 16> b{};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (int i = 0; i < 16; ++i)
        b[size_t(i)] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    b[7] = uint8_t((b[7] & 0x0F) | 0x40);  // version 4 (high byte of the third group)
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

QByteArray Guid::ToByteArray() const { return QByteArray(reinterpret_cast<const char*>(bytes_.data()), 16); }

void Guid::ToChars(char16_t* out) const {
    static const char Hex[] = "0123456789abcdef";
    uint8_t textBytes[16];
    for (int i = 0; i < 16; ++i)
        textBytes[TextOrder[i]] = bytes_[size_t(i)];
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = u'-';
        out[o++] = char16_t(Hex[textBytes[i] >> 4]);
        out[o++] = char16_t(Hex[textBytes[i] & 15]);
    }
}

QString Guid::ToString() const {
    char16_t out[TextLength];
    ToChars(out);
    return QString(reinterpret_cast<const QChar*>(out), TextLength);
}

Guid Guid::Parse(QStringView text) {
    if (auto g = ParseGuid(text))
        return *g;
    throw FormatException("The text \"" + text.toString().left(40).toStdString() +
                          "\" is not a GUID; use 32 hexadecimal digits, optionally as 8-4-4-4-12 groups.");
}

std::optional<Guid> Guid::TryParse(QStringView text) { return ParseGuid(text); }

int Guid::CompareSql(const Guid& a, const Guid& b) {
    static constexpr int Order[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    for (int i : Order) {
        if (a.bytes_[size_t(i)] != b.bytes_[size_t(i)])
            return a.bytes_[size_t(i)] < b.bytes_[size_t(i)] ? -1 : 1;
    }
    return 0;
}

}  // namespace Vantrel::Platform
