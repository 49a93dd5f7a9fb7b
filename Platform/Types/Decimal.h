#pragma once
// Exact decimal number: sign, 96-bit unsigned coefficient, scale 0..28.
// value = (-1)^negative * coefficient / 10^scale.
// Arithmetic follows the familiar 28-digit decimal semantics: + and - keep the
// larger scale, * adds the scales, / gives as many digits as fit (an inexact
// quotient without trailing zeros), % keeps a dividend smaller than the
// divisor as it is; a result with more digits than fit is rounded half to even
// (as parsing is), while Round rounds half away from zero. Equality and
// ordering are by numeric value (1.0 == 1.00); ToString keeps the scale ("1.00").

#include <QString>
#include <QStringView>

#include <compare>
#include "Platform/Types/VantrelException.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace Vantrel::Platform {

// Thrown when a value does not fit the target type (decimal range, integer range).
class OverflowException : public VantrelException {
public:
    explicit OverflowException(const QString& message) : VantrelException(message) {}
    explicit OverflowException(const char* message) : VantrelException(QString::fromUtf8(message)) {}
    explicit OverflowException(const std::string& message) : VantrelException(QString::fromStdString(message)) {}
};

// Thrown when a text does not have the expected form.
class FormatException : public VantrelException {
public:
    explicit FormatException(const QString& message) : VantrelException(message) {}
    explicit FormatException(const char* message) : VantrelException(QString::fromUtf8(message)) {}
    explicit FormatException(const std::string& message) : VantrelException(QString::fromStdString(message)) {}
};

class DivideByZeroException : public VantrelException {
public:
    explicit DivideByZeroException(const QString& message) : VantrelException(message) {}
    explicit DivideByZeroException(const char* message) : VantrelException(QString::fromUtf8(message)) {}
    explicit DivideByZeroException(const std::string& message) : VantrelException(QString::fromStdString(message)) {}
};

class Decimal {
public:
    static constexpr int MaxScale = 28;

    constexpr Decimal() = default;  // 0
    Decimal(int value);
    Decimal(long value);
    Decimal(long long value);
    Decimal(unsigned int value);
    Decimal(unsigned long value);
    Decimal(unsigned long long value);

    // From the raw parts; throws std::invalid_argument when scale is outside 0..28.
    static Decimal FromParts(bool negative, uint32_t lo, uint32_t mid, uint32_t hi, int scale);
    // The nearest decimal of at most 15 significant digits; OverflowException for
    // NaN, infinities and magnitudes beyond MaxValue.
    static Decimal FromDouble(double value);
    // The nearest decimal of at most 7 significant digits; OverflowException as above.
    static Decimal FromFloat(float value);

    // Invariant text: optional white space, optional sign, digits with an optional
    // '.', optional exponent (e/E, optional sign, digits), optional white space.
    // No group separators or currency. More digits than fit (28 after the point,
    // 96 bits of coefficient) are rounded half to even. Parse throws FormatException (bad form) or
    // OverflowException (too large); TryParse returns nullopt for both.
    static Decimal Parse(QStringView text);
    static std::optional<Decimal> TryParse(QStringView text);

    static const Decimal Zero;
    static const Decimal One;
    static const Decimal MinusOne;
    static const Decimal MaxValue;  // 79228162514264337593543950335
    static const Decimal MinValue;

    bool IsNegative() const { return negative_; }  // false for every zero
    bool IsZero() const { return lo_ == 0 && mid_ == 0 && hi_ == 0; }
    int Scale() const { return scale_; }
    uint32_t Lo() const { return lo_; }
    uint32_t Mid() const { return mid_; }
    uint32_t Hi() const { return hi_; }

    // Invariant text: '-' when negative, digits, '.' and exactly Scale() fraction
    // digits when Scale() > 0 ("12.50", "0.001", "-3").
    QString ToString() const;
    // The same text written into `out` (room for MaxTextLength units); returns its length.
    static constexpr int MaxTextLength = 31;
    int ToChars(char16_t* out) const;

    double ToDouble() const;
    float ToFloat() const;
    // Integer conversions truncate toward zero; OverflowException when the
    // whole part does not fit.
    int64_t ToInt64() const;
    int32_t ToInt32() const;
    int16_t ToInt16() const;
    uint8_t ToByte() const;
    uint64_t ToUInt64() const;

    // Rounds to `decimals` fraction digits (0..28), half away from zero; a value
    // with fewer fraction digits is returned unchanged (its scale is kept).
    Decimal Round(int decimals = 0) const;
    Decimal Truncate() const;  // toward zero, scale 0
    Decimal Floor() const;
    Decimal Ceiling() const;
    Decimal Abs() const;
    Decimal Negate() const;
    // The same value with trailing zero fraction digits removed (1.500 -> 1.5).
    Decimal Normalize() const;
    // Number of significant digits of the coefficient (0 has 1).
    int Digits() const;

    static Decimal Clamp(const Decimal& value, const Decimal& min, const Decimal& max);
    static Decimal Min(const Decimal& a, const Decimal& b);
    static Decimal Max(const Decimal& a, const Decimal& b);
    static Decimal Pow10(int exponent);  // 10^exponent for 0..28; 10^-n for -28..-1

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);  // DivideByZeroException
    friend Decimal operator%(const Decimal& a, const Decimal& b);  // DivideByZeroException
    Decimal operator-() const { return Negate(); }
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return Compare(a, b) <=> 0; }
    static int Compare(const Decimal& a, const Decimal& b);

    // Hash consistent with ==.
    size_t Hash() const;

private:
    friend struct DecimalBuilder;
    struct RawTag {};
    // Constant-initialised raw parts (for the static constants).
    constexpr Decimal(RawTag, uint32_t lo, uint32_t mid, uint32_t hi, uint8_t scale, bool negative)
            : lo_(lo), mid_(mid), hi_(hi), scale_(scale), negative_(negative) {}
    uint32_t lo_ = 0, mid_ = 0, hi_ = 0;
    uint8_t scale_ = 0;
    bool negative_ = false;
};

}  // namespace Vantrel::Platform

template <>
struct std::hash<Vantrel::Platform::Decimal> {
    size_t operator()(const Vantrel::Platform::Decimal& d) const noexcept { return d.Hash(); }
};
