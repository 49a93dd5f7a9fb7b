#pragma once
// A 16-byte GUID held in the byte order SQL Server uses on the wire: the first
// three groups least significant byte first, the last eight bytes as written.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

namespace Vantrel::Platform {

class Guid {
public:
    constexpr Guid() = default;  // all zeros
    explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
    // std::invalid_argument unless exactly 16 bytes.
    static Guid FromBytes(const QByteArray& bytes);
    static Guid NewGuid();  // random version 4
    static const Guid Empty;

    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }
    QByteArray ToByteArray() const;

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case.
    QString ToString() const;
    // The same text written into `out` (TextLength units).
    static constexpr int TextLength = 36;
    void ToChars(char16_t* out) const;
    // Accepts the 32-digit form, the dashed form, the dashed form in braces or
    // parentheses, and the hexadecimal-fields form
    // {0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}; any
    // letter case, surrounding white space. FormatException.
    static Guid Parse(QStringView text);
    static std::optional<Guid> TryParse(QStringView text);

    // Order of SQL Server's uniqueidentifier (bytes 10..15 first, then 8..9,
    // 6..7, 4..5, 0..3).
    static int CompareSql(const Guid& a, const Guid& b);

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;  // plain byte order

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace Vantrel::Platform
