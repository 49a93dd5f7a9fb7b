/*
 * Does exact base-ten arithmetic on values held as a sign, a 96-bit coefficient and a scale of 0
 * to 28, meaning coefficient / 10^scale. Operations join the three 32-bit words into a 128-bit
 * integer and widen to 256 bits where aligning scales or multiplying needs it. DecimalBuilder then
 * packs the result back, first dropping digits when it is too wide. Text and binary floating point
 * are turned into digits and a power of ten, then end at the same builder. Trailing zeros stay
 * part of a value, so comparison aligns scales and hashing strips zeros first.
 */
#include "Platform/Types/Decimal.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Platform {

namespace {

// __extension__ keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ typedef unsigned __int128 u128;

// The largest coefficient, 79228162514264337593543950335. It has 29 digits, so any 28-digit number
// fits but only some 29-digit ones do.
constexpr u128 Max96 = (u128(1) << 96) - 1;

// Entry i holds 10^i. The table ends at 10^38 because 10^39 no longer fits 128 bits.
constexpr std::array<u128, 39> MakePowers() {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<u128, 39> Pow10Table = MakePowers();

// A small unsigned 256-bit integer: enough for a 96-bit coefficient scaled by
// 10^28 and for the product of two 96-bit coefficients.
struct U256 {
    std::array<uint64_t, 4> w{};  // least significant first

    U256() = default;
    explicit U256(u128 v) {
        w[0] = uint64_t(v);
        w[1] = uint64_t(v >> 64);
    }

    bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    // Must hold before Low() is used for the whole value, since Low() ignores the two upper words.
    bool FitsU128() const { return (w[2] | w[3]) == 0; }
    bool Fits96() const { return FitsU128() && Low() <= Max96; }
    u128 Low() const { return (u128(w[1]) << 64) | w[0]; }

    // this *= m; returns false on overflow past 256 bits.
    bool MulSmall(uint64_t m) {
        u128 carry = 0;
        for (auto& x : w) {
            // Cannot overflow: (2^64 - 1)^2 plus a carry below 2^64 stays under 2^128.
            u128 t = u128(x) * m + carry;
            x = uint64_t(t);
            carry = t >> 64;
        }
        return carry == 0;
    }
    // this /= d, returns the remainder.
    uint64_t DivSmall(uint64_t d) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            // Long division from the top word down. rem is below d, so each partial quotient fits
            // one 64-bit word.
            u128 cur = (rem << 64) | w[size_t(i)];
            w[size_t(i)] = uint64_t(cur / d);
            rem = cur % d;
        }
        return uint64_t(rem);
    }
    // A carry out of the top word is lost, so callers must keep the sum below 2^256; aligned
    // coefficients stay near 190 bits.
    void Add(const U256& o) {
        u128 carry = 0;
        for (size_t i = 0; i < 4; ++i) {
            u128 t = u128(w[i]) + o.w[i] + carry;
            w[i] = uint64_t(t);
            carry = t >> 64;
        }
    }
    // this -= o, requires this >= o.
    void Sub(const U256& o) {
        uint64_t borrow = 0;
        for (size_t i = 0; i < 4; ++i) {
            u128 t = u128(w[i]) - o.w[i] - borrow;
            w[i] = uint64_t(t);
            // A negative difference wraps around in 128 bits and sets the upper half, which is how
            // the borrow is detected.
            borrow = (t >> 64) ? 1 : 0;
        }
    }
    static int Cmp(const U256& a, const U256& b) {
        for (int i = 3; i >= 0; --i) {
            if (a.w[size_t(i)] != b.w[size_t(i)])
                return a.w[size_t(i)] < b.w[size_t(i)] ? -1 : 1;
        }
        return 0;
    }
    // Schoolbook product of two 128-bit numbers from four 64-bit partial products, each added in
    // at its word position.
    static U256 Mul(u128 a, u128 b) {
        uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64), b0 = uint64_t(b), b1 = uint64_t(b >> 64);
        U256 r;
        u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
        r.w[0] = uint64_t(p00);
        // Three terms below 2^64 each, so the sum cannot overflow and its upper half is the carry
        // into the next word.
        u128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
        r.w[1] = uint64_t(mid);
        u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + uint64_t(p11);
        r.w[2] = uint64_t(high);
        r.w[3] = uint64_t((high >> 64) + (p11 >> 64));
        return r;
    }
    void ShiftLeft1() {
        // Goes from the top word down so that each word takes the old top bit of its lower
        // neighbour before that one is shifted.
        for (int i = 3; i > 0; --i)
            w[size_t(i)] = (w[size_t(i)] << 1) | (w[size_t(i) - 1] >> 63);
        w[0] <<= 1;
    }
    bool Bit(int i) const { return (w[size_t(i / 64)] >> (i % 64)) & 1; }
    // Remainder of a / b (b != 0), by shift and subtract.
    static U256 Mod(const U256& a, const U256& b) {
        U256 rem;
        // Feeds in the bits of a from the highest down. The remainder is below b before each step
        // and so below 2b after the shift, which is why one subtraction is enough. For 7 mod 3 it
        // runs 1, then 3 reduced to 0, then 1. b must stay below 2^255 so that the shift loses no
        // bit.
        for (int i = 255; i >= 0; --i) {
            rem.ShiftLeft1();
            if (a.Bit(i))
                rem.w[0] |= 1;
            if (Cmp(rem, b) >= 0)
                rem.Sub(b);
        }
        return rem;
    }
};

U256 MulPow10(u128 coefficient, int exponent) {
    // exponent 0..56 at most here: two steps of the table keep it in range.
    U256 r(coefficient);
    while (exponent > 0) {
        // 10^19 is the largest power of ten that fits the 64-bit factor of MulSmall. The overflow
        // result is not checked, so callers must keep the product below 2^256.
        int step = exponent > 19 ? 19 : exponent;
        r.MulSmall(uint64_t(Pow10Table[size_t(step)]));
        exponent -= step;
    }
    return r;
}

// Zero counts as one digit.
int DigitCount(u128 v) {
    int n = 1;
    while (n < 39 && v >= Pow10Table[size_t(n)])
        ++n;
    return n;
}

// Divides by 10^k, rounding half to even (on the magnitude), as the decimal
// arithmetic of the .NET-style decimal does when a result has too many digits.
// `sticky` says that v itself stands for a value a little above it (non-zero
// digits below its last one were dropped before).
U256 DivPow10Round(U256 v, int k, bool sticky = false) {
    // With nothing to drop, v comes back unchanged, even when sticky is set.
    if (k <= 0)
        return v;
    uint64_t lastRem = 0;  // sticky: a non-zero digit below the last dropped one
    for (int i = 0; i < k; ++i) {
        if (v.IsZero())
            return v;
        // Each round moves the previous remainder into sticky, so at the end lastRem is the
        // highest dropped digit and sticky tells whether anything below it was non-zero. 251 with
        // k = 2 drops 1, then 5 with sticky set, and rounds to 3; 25 with k = 1 is an exact tie
        // and stays at the even 2.
        sticky = sticky || lastRem != 0;
        lastRem = v.DivSmall(10);
    }
    if (lastRem > 5 || (lastRem == 5 && (sticky || (v.w[0] & 1) != 0)))
        v.Add(U256(u128(1)));
    return v;
}

[[noreturn]] void ThrowOverflow() {
    throw OverflowException("The number is too large or too small for a decimal value; use a smaller number.");
}

}  // namespace

// Builds a decimal from a wide coefficient at any non-negative scale, dropping
// the fewest digits (rounded half to even) that make it fit 96 bits and
// scale 28. OverflowException when even scale 0 does not fit.
struct DecimalBuilder {
    // Packs the parts without checking them: the coefficient must be at most Max96 and the scale 0
    // to 28. Bits above 96 would be cut silently.
    static Decimal Make(bool negative, u128 coefficient, int scale) {
        Decimal d;
        d.lo_ = uint32_t(coefficient);
        d.mid_ = uint32_t(coefficient >> 32);
        d.hi_ = uint32_t(coefficient >> 64);
        d.scale_ = uint8_t(scale);
        // Zero never carries a minus sign, so results such as -0.4 truncated come out as plain 0.
        d.negative_ = negative && coefficient != 0;
        return d;
    }
    static u128 Coef(const Decimal& d) { return (u128(d.hi_) << 64) | (u128(d.mid_) << 32) | d.lo_; }
    // `inexact`: value stands for a little more than it holds (non-zero digits
    // below it were dropped), which turns a tie into more than a half.
    static Decimal Reduce(bool negative, const U256& value, int scale, bool inexact = false) {
        // A value that already fits keeps its scale, trailing zeros included: 1.20 + 1.30 gives
        // 2.50.
        if (scale <= Decimal::MaxScale && value.Fits96())
            return Make(negative, value.Low(), scale);
        // The fewest digits to drop so that the truncated value fits.
        int k = scale > Decimal::MaxScale ? scale - Decimal::MaxScale : 0;
        U256 probe = value;
        for (int i = 0; i < k; ++i) {
            if (probe.IsZero())
                break;
            probe.DivSmall(10);
        }
        // Counting on a truncated copy leaves value intact for the real rounding below.
        while (!probe.Fits96()) {
            probe.DivSmall(10);
            ++k;
        }
        for (;;) {
            if (k > scale)
                ThrowOverflow();
            // Rounding up can carry past 96 bits, so one more digit is then dropped. Each attempt
            // starts from the original value, because rounding an already rounded one could go
            // wrong. 7922816251426433759354395033.55 becomes 2^96 with one digit dropped, which
            // does not fit, and with two digits dropped ends as 7922816251426433759354395034.
            U256 rounded = DivPow10Round(value, k, inexact);
            if (rounded.Fits96())
                return Make(negative, rounded.Low(), scale - k);
            ++k;
        }
    }
    // Exact value scaled up by `extra` digits (no rounding needed, may be wide).
    static U256 Scaled(const Decimal& d, int extra) { return MulPow10(Coef(d), extra); }

    // Adds b with the sign given in bNegative instead of its own, which lets subtraction share
    // this code. The result takes the larger scale unless Reduce has to drop digits.
    static Decimal AddSigned(const Decimal& a, bool bNegative, const Decimal& b) {
        int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
        bool aNegative = a.negative_;
        if (a.scale_ == b.scale_) {
            // With equal scales no alignment is needed, and two 96-bit coefficients sum to at most
            // 97 bits, well inside 128. Only the sum can outgrow 96 bits, so only it goes through
            // Reduce.
            u128 x = Coef(a), y = Coef(b);
            if (aNegative == bNegative)
                return Reduce(aNegative, U256(x + y), scale);
            if (x >= y)
                return Make(aNegative, x - y, scale);
            return Make(bNegative, y - x, scale);
        }
        // Brings the operand with fewer decimals to the common scale: 1.5 + 0.25 becomes 150 + 25
        // at scale 2.
        U256 x = Scaled(a, scale - a.scale_), y = Scaled(b, scale - b.scale_);
        if (aNegative == bNegative) {
            x.Add(y);
            return Reduce(aNegative, x, scale);
        }
        // With opposite signs the smaller magnitude is taken from the larger, as Sub requires, and
        // the result takes the sign of the larger.
        if (U256::Cmp(x, y) >= 0) {
            x.Sub(y);
            return Reduce(aNegative, x, scale);
        }
        y.Sub(x);
        return Reduce(bNegative, y, scale);
    }

    static Decimal Multiply(const Decimal& a, const Decimal& b) {
        bool negative = a.negative_ != b.negative_;
        // The product can have 192 bits and a scale up to 56; Reduce rounds once from that exact
        // value. 1.5 * 0.20 is 15 * 20 at scale 3, giving 0.300.
        return Reduce(negative, U256::Mul(Coef(a), Coef(b)), a.scale_ + b.scale_);
    }

    // Long division: the integer quotient of the coefficients first, then one decimal digit per
    // round from the remainder. 1 / 4 starts with q = 0, r = 1, appends 2 and then 5, and ends
    // exactly at 0.25 with scale 2.
    static Decimal Divide(const Decimal& a, const Decimal& b) {
        u128 divisor = Coef(b);
        if (divisor == 0) {
            throw DivideByZeroException("A decimal value was divided by zero; use a divisor other than zero.");
        }
        bool negative = a.negative_ != b.negative_;
        u128 dividend = Coef(a);
        u128 q = dividend / divisor;
        u128 r = dividend % divisor;
        // Negative when the divisor has more decimals than the dividend: 6 / 0.5 starts as 6 / 5
        // at scale -1 and needs one more digit to become 12.
        int scale = int(a.scale_) - int(b.scale_);
        // Append exact quotient digits while they fit; a negative scale must
        // reach zero, further digits only while there is a remainder.
        while (scale < 0 || (r != 0 && scale < Decimal::MaxScale)) {
            // Below this bound any next digit fits, so the costlier exact test runs only near the
            // limit.
            if (q > (Max96 - 9) / 10) {
                if (q > Max96 / 10)
                    break;
                u128 r10 = r * 10;
                u128 next = q * 10 + r10 / divisor;
                if (next > Max96)
                    break;
            }
            // r is below the 96-bit divisor, so r * 10 stays within 128 bits.
            r *= 10;
            q = q * 10 + r / divisor;
            r %= divisor;
            ++scale;
        }
        // The digits ran out of room before the scale reached zero, so even the whole part does
        // not fit 96 bits.
        if (scale < 0)
            ThrowOverflow();
        // An exact quotient keeps its trailing zeros: 6.0 / 2 gives 3.0.
        if (r == 0)
            return Make(negative, q, scale);
        // Inexact: round half to even on the remainder, then drop the trailing
        // zeros the rounding may leave (0.2999...97 -> 0.3, not 0.3000...0).
        const bool pastHalf = r > divisor - r, half = r == divisor - r;
        if (pastHalf || (half && (q & 1) != 0)) {
            // Max96 ends in 5, so giving up that digit leaves a dropped part above a half and the
            // shortened quotient is raised by one.
            if (q == Max96) {
                // Rounding up would not fit: give up one more digit (the
                // remainder makes the dropped part more than a half when it is 5).
                if (scale == 0)
                    ThrowOverflow();
                const unsigned last = unsigned(q % 10);
                q /= 10;
                if (last >= 5)
                    ++q;
                --scale;
            } else {
                ++q;
            }
        }
        while (scale > 0 && q % 10 == 0) {
            q /= 10;
            --scale;
        }
        return Make(negative, q, scale);
    }

    // The result takes the sign of the dividend, so -7 % 3 is -1.
    static Decimal Remainder(const Decimal& a, const Decimal& b) {
        if (b.IsZero()) {
            throw DivideByZeroException("A decimal value was divided by zero; use a divisor other than zero.");
        }
        if (a.IsZero())
            return a;
        int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
        U256 x = Scaled(a, scale - a.scale_), y = Scaled(b, scale - b.scale_);
        const int order = U256::Cmp(x, y);
        // A dividend smaller than the divisor is its own remainder, scale and all.
        if (order < 0)
            return a;
        if (order == 0)
            return Make(false, 0, scale);
        // The remainder exceeds neither aligned operand, and the one with the larger scale was not
        // widened, so the result fits 96 bits and no digit is rounded away.
        return Reduce(a.negative_, U256::Mod(x, y), scale);
    }
};

// constinit forces these constants to be set at compile time, so static initialisers elsewhere can
// use them whatever order they run in.
constinit const Decimal Decimal::Zero{};
constinit const Decimal Decimal::One{RawTag{}, 1, 0, 0, 0, false};
constinit const Decimal Decimal::MinusOne{RawTag{}, 1, 0, 0, 0, true};
constinit const Decimal Decimal::MaxValue{RawTag{}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, false};
constinit const Decimal Decimal::MinValue{RawTag{}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, true};

Decimal::Decimal(int value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long long value) {
    // Negating in unsigned arithmetic gives the right magnitude for the lowest 64-bit value too,
    // whose negation does not fit a signed type.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    lo_ = uint32_t(magnitude);
    mid_ = uint32_t(magnitude >> 32);
    negative_ = value < 0;
}
Decimal::Decimal(unsigned int value) : Decimal(static_cast<unsigned long long>(value)) {}
Decimal::Decimal(unsigned long value) : Decimal(static_cast<unsigned long long>(value)) {}
Decimal::Decimal(unsigned long long value) {
    lo_ = uint32_t(value);
    mid_ = uint32_t(value >> 32);
}

// The words form the coefficient and any 96-bit pattern is accepted. A zero coefficient drops the
// negative flag.
Decimal Decimal::FromParts(bool negative, uint32_t lo, uint32_t mid, uint32_t hi, int scale) {
    if (scale < 0 || scale > MaxScale) {
        throw std::invalid_argument("The scale of a decimal value must be between 0 and 28.");
    }
    return DecimalBuilder::Make(negative, (u128(hi) << 64) | (u128(mid) << 32) | lo, scale);
}

namespace {

// Nearest decimal of `digits` significant digits to a finite double.
Decimal FromBinary(double value, int digits) {
    // Infinities and NaN are reported as overflow.
    if (!std::isfinite(value))
        ThrowOverflow();
    // The limit is 2^96, one above the largest coefficient.
    if (std::fabs(value) >= 79228162514264337593543950336.0)
        ThrowOverflow();
    if (value == 0)
        return Decimal::Zero;
    char buffer[64];
    // One byte is held back for the terminator, because to_chars writes none and the loops below
    // stop at it.
    auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, digits - 1);
    *written.ptr = '\0';
    // buffer: [-]d.ddddde[+-]xx, correctly rounded to `digits` significant digits
    const char* p = buffer;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    u128 coefficient = 0;
    int count = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            coefficient = coefficient * 10 + u128(*p - '0');
            ++count;
        }
    }
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = coefficient * 10^(exponent - (count - 1))
    int scale = (count - 1) - exponent;
    if (scale > Decimal::MaxScale) {
        // Too small for that many digits: the nearest decimal with 28 digits
        // after the point, rounded once from the exact binary value.
        written = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, Decimal::MaxScale);
        *written.ptr = '\0';
        coefficient = 0;
        for (p = buffer; *p; ++p) {
            if (*p >= '0' && *p <= '9')
                coefficient = coefficient * 10 + u128(*p - '0');
        }
        scale = Decimal::MaxScale;
    }
    // Stripping zeros here keeps padding from the fixed number of printed digits out of the scale.
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    // The digits end left of the units place. 1.5e20 has 15 digits at scale -6, so it is
    // multiplied by 10^6 and stored at scale 0.
    if (scale < 0) {
        U256 wide = MulPow10(coefficient, -scale);
        if (!wide.Fits96())
            ThrowOverflow();
        return DecimalBuilder::Make(negative, wide.Low(), 0);
    }
    Decimal d = DecimalBuilder::Reduce(negative, U256(coefficient), scale);
    // A value too small for 28 decimals becomes plain zero at scale 0.
    return d.IsZero() ? Decimal::Zero : d.Normalize();
}

bool IsAsciiWhite(QChar c) {
    char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D);
}

// Parsing reports its outcome as a value, so TryParse can turn a failure into an empty optional
// and Parse can choose the exception.
enum class ParseStatus { Ok, Format, Overflow };

// The digits of a number read as coefficient * 10^exponent. Up to 40
// significant digits are kept, and whether any digit after them is not zero:
// the digit that decides rounding lies well inside the kept ones, and the rest
// can only break a tie.
struct Mantissa {
    static constexpr int KeepDigits = 40;

    U256 coefficient;
    // Falls by one for each digit read after the point and rises by one for each whole digit
    // beyond the kept ones.
    long long exponent = 0;
    bool droppedNonZero = false;
};

// Digits with at most one point from text[i] on; i stops at the first other
// character. False when there is no digit.
bool ReadMantissa(QStringView text, qsizetype& i, Mantissa& m) {
    int kept = 0;
    bool anyDigit = false, seenPoint = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (kept < Mantissa::KeepDigits) {
                // Leading zeros use up none of the kept digits but still count after the point:
                // 0.05 reads as coefficient 5 with exponent -2.
                if (kept > 0 || c != u'0') {
                    m.coefficient.MulSmall(10);
                    m.coefficient.Add(U256(u128(c - u'0')));
                    ++kept;
                }
                if (seenPoint)
                    --m.exponent;
            } else {
                m.droppedNonZero = m.droppedNonZero || c != u'0';
                // A dropped whole digit still multiplies the value by ten, while a dropped
                // fraction digit changes no place value.
                if (!seenPoint)
                    ++m.exponent;
            }
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    return anyDigit;
}

// "e" or "E", an optional sign and digits, up to the end of the text; false
// when anything else is there.
bool ReadExponent(QStringView text, qsizetype i, long long& exponent) {
    // The caller makes sure that i is inside the text.
    if (text[i] != u'e' && text[i] != u'E')
        return false;
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return false;
    long long e = 0;
    for (; i < text.size(); ++i) {
        const char16_t d = text[i].unicode();
        if (d < u'0' || d > u'9')
            return false;
        // The exponent stops growing once it reaches 100000, so long digit runs cannot overflow,
        // while the remaining characters are still checked. Such an exponent is far outside the
        // decimal range anyway.
        if (e < 100000)
            e = e * 10 + (d - u'0');
    }
    exponent = negative ? -e : e;
    return true;
}

// The decimal nearest to the mantissa.
ParseStatus FromMantissa(bool negative, Mantissa m, Decimal& out) {
    // Zero keeps the decimals it was written with, up to 28, so "0.00" has scale 2. A minus sign
    // is dropped.
    if (m.coefficient.IsZero()) {
        const long long scale = m.exponent < 0 ? -m.exponent : 0;
        out = DecimalBuilder::Make(false, 0, int(scale > Decimal::MaxScale ? Decimal::MaxScale : scale));
        return ParseStatus::Ok;
    }
    if (m.exponent > 0) {
        // The coefficient is at least 1 here, and 10^30 is already above the largest decimal. The
        // limit also keeps 40 digits times 10^29 inside 256 bits.
        if (m.exponent > 29)
            return ParseStatus::Overflow;
        for (long long k = 0; k < m.exponent; ++k)
            m.coefficient.MulSmall(10);
        if (!m.coefficient.Fits96())
            return ParseStatus::Overflow;
        out = DecimalBuilder::Make(negative, m.coefficient.Low(), 0);
        return ParseStatus::Ok;
    }
    const long long scale = -m.exponent;
    // Above scale 70 a coefficient of at most 40 digits is below 10^-30, far less than half of the
    // last decimal place, so the result is zero. This also keeps the narrowing to int in range.
    if (scale > Decimal::MaxScale + Mantissa::KeepDigits + 2) {
        out = DecimalBuilder::Make(false, 0, Decimal::MaxScale);
        return ParseStatus::Ok;
    }
    // Turns the overflow exception into a status, since TryParse must not throw for a number that
    // is too large.
    try {
        out = DecimalBuilder::Reduce(negative, m.coefficient, int(scale), m.droppedNonZero);
    } catch (const OverflowException&) {
        return ParseStatus::Overflow;
    }
    return ParseStatus::Ok;
}

ParseStatus ParseText(QStringView text, Decimal& out) {
    qsizetype i = 0, n = text.size();
    while (i < n && IsAsciiWhite(text[i]))
        ++i;
    while (n > i && IsAsciiWhite(text[n - 1]))
        --n;
    // Only the end is cut off; leading blanks are skipped through i, so the positions stay valid.
    text = text.first(n);
    if (i == n)
        return ParseStatus::Format;
    bool negative = false;
    if (text[i] == u'-' || text[i] == u'+') {
        negative = text[i] == u'-';
        ++i;
    }
    Mantissa m;
    if (!ReadMantissa(text, i, m))
        return ParseStatus::Format;
    // Whatever follows the digits must be a complete exponent. "1.2.3" stops at the second point
    // and fails here, and a blank inside the number fails too.
    if (i < n) {
        long long exponent = 0;
        if (!ReadExponent(text, i, exponent))
            return ParseStatus::Format;
        m.exponent += exponent;
    }
    return FromMantissa(negative, m, out);
}

}  // namespace

// 15 significant digits survive a round trip through a double, so 0.1 arrives as 0.1 without its
// binary tail.
Decimal Decimal::FromDouble(double value) { return FromBinary(value, 15); }

Decimal Decimal::FromFloat(float value) { return FromBinary(double(value), 7); }

Decimal Decimal::Parse(QStringView text) {
    Decimal d;
    switch (ParseText(text, d)) {
    case ParseStatus::Ok: return d;
    case ParseStatus::Format:
        // Only the first 40 characters are quoted, which keeps the message short for long input.
        throw FormatException("The text \"" + text.toString().left(40).toStdString() +
                              "\" is not a number; enter digits with an optional sign, point and exponent.");
    case ParseStatus::Overflow: break;
    }
    ThrowOverflow();
}

std::optional<Decimal> Decimal::TryParse(QStringView text) {
    Decimal d;
    if (ParseText(text, d) != ParseStatus::Ok)
        return std::nullopt;
    return d;
}

// Writes at most 31 units (sign, 29 digits, point) and no terminator; the caller uses the returned
// length.
int Decimal::ToChars(char16_t* out) const {
    u128 c = DecimalBuilder::Coef(*this);
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(c % 10));
        c /= 10;
    } while (c != 0);
    // Digits are stored lowest first, so zeros added here become leading ones. Coefficient 5 at
    // scale 2 becomes 5, 0, 0 and is written backwards as 0.05.
    while (n <= scale_)
        digits[n++] = '0';  // at least one digit before the point
    int o = 0;
    if (negative_)
        out[o++] = u'-';
    for (int i = n - 1; i >= 0; --i) {
        out[o++] = char16_t(digits[i]);
        if (i == scale_ && scale_ > 0)
            out[o++] = u'.';
    }
    return o;
}

QString Decimal::ToString() const {
    char16_t out[MaxTextLength];
    const int n = ToChars(out);
    return QString(reinterpret_cast<const QChar*>(out), n);
}

double Decimal::ToDouble() const {
    u128 c = DecimalBuilder::Coef(*this);
    double result;
    // Both the coefficient and 10^22 or less are exact as doubles, so the single division rounds
    // only once. 12.5 is 125 / 10.
    if (c < (u128(1) << 53) && scale_ <= 22) {
        static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        result = double(uint64_t(c)) / Powers[scale_];
    } else {
        // The text already carries the sign, so this path returns without the negation below.
        result = std::strtod(ToString().toLatin1().constData(), nullptr);
        return result;
    }
    return negative_ ? -result : result;
}

float Decimal::ToFloat() const {
    u128 c = DecimalBuilder::Coef(*this);
    // The same idea within float limits: integers below 2^24 and powers up to 10^10 are exact.
    if (c < (u128(1) << 24) && scale_ <= 10) {
        static constexpr float Powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        float result = float(uint32_t(c)) / Powers[scale_];
        return negative_ ? -result : result;
    }
    return std::strtof(ToString().toLatin1().constData(), nullptr);
}

namespace {

[[noreturn]] void ThrowIntegerOverflow(const char* type) {
    throw OverflowException(std::string("The number is too large or too small for ") + type +
                            "; use a number inside its range.");
}

}  // namespace

int64_t Decimal::ToInt64() const {
    u128 whole = DecimalBuilder::Coef(*this) / Pow10Table[scale_];
    if (negative_) {
        // The negative side reaches one further than the positive, and negating as unsigned yields
        // the lowest value without signed overflow.
        if (whole > (u128(1) << 63))
            ThrowIntegerOverflow("a 64-bit integer");
        return int64_t(0 - uint64_t(whole));
    }
    if (whole > u128(INT64_MAX))
        ThrowIntegerOverflow("a 64-bit integer");
    return int64_t(whole);
}

int32_t Decimal::ToInt32() const {
    u128 whole = DecimalBuilder::Coef(*this) / Pow10Table[scale_];
    if (whole > (negative_ ? u128(1) << 31 : u128(INT32_MAX)))
        ThrowIntegerOverflow("a 32-bit integer");
    return negative_ ? int32_t(0 - uint32_t(whole)) : int32_t(whole);
}

int16_t Decimal::ToInt16() const {
    u128 whole = DecimalBuilder::Coef(*this) / Pow10Table[scale_];
    if (whole > (negative_ ? u128(32768) : u128(32767)))
        ThrowIntegerOverflow("a 16-bit integer");
    return negative_ ? int16_t(-int32_t(whole)) : int16_t(whole);
}

uint8_t Decimal::ToByte() const {
    u128 whole = DecimalBuilder::Coef(*this) / Pow10Table[scale_];
    // A negative value is accepted when its whole part is zero: -0.5 gives 0, while -1 throws.
    if (whole > 255 || (negative_ && whole != 0))
        ThrowIntegerOverflow("an 8-bit unsigned integer");
    return uint8_t(whole);
}

uint64_t Decimal::ToUInt64() const {
    u128 whole = DecimalBuilder::Coef(*this) / Pow10Table[scale_];
    if (whole > u128(UINT64_MAX) || (negative_ && whole != 0))
        ThrowIntegerOverflow("a 64-bit unsigned integer");
    return uint64_t(whole);
}

// Ties go away from zero here, unlike the half-to-even rounding of arithmetic: 2.345 to two digits
// is 2.35 and -2.5 to none is -3.
Decimal Decimal::Round(int decimals) const {
    if (decimals < 0 || decimals > MaxScale) {
        throw std::invalid_argument("Decimal values can be rounded to 0 to 28 digits after the point.");
    }
    // Never pads with zeros: 1.5 rounded to three digits stays 1.5.
    if (scale_ <= decimals)
        return *this;
    u128 c = DecimalBuilder::Coef(*this);
    u128 unit = Pow10Table[size_t(scale_ - decimals)];
    u128 q = c / unit, r = c % unit;
    // Comparing with unit - r tests for at least half without doubling r.
    if (r >= unit - r)
        ++q;  // half away from zero
    return DecimalBuilder::Make(negative_, q, decimals);
}

Decimal Decimal::Truncate() const {
    return DecimalBuilder::Make(negative_, DecimalBuilder::Coef(*this) / Pow10Table[scale_], 0);
}

Decimal Decimal::Floor() const {
    u128 c = DecimalBuilder::Coef(*this);
    u128 q = c / Pow10Table[scale_];
    // Division cuts toward zero, so a negative value with a fraction needs a larger magnitude:
    // -1.5 cuts to 1 and becomes -2.
    if (negative_ && c % Pow10Table[scale_] != 0)
        ++q;
    return DecimalBuilder::Make(negative_, q, 0);
}

Decimal Decimal::Ceiling() const {
    u128 c = DecimalBuilder::Coef(*this);
    u128 q = c / Pow10Table[scale_];
    // The mirror case of Floor: 1.2 goes up to 2, while -1.2 is already right at -1.
    if (!negative_ && c % Pow10Table[scale_] != 0)
        ++q;
    return DecimalBuilder::Make(negative_, q, 0);
}

Decimal Decimal::Abs() const { return DecimalBuilder::Make(false, DecimalBuilder::Coef(*this), scale_); }

Decimal Decimal::Negate() const { return DecimalBuilder::Make(!negative_, DecimalBuilder::Coef(*this), scale_); }

// Removes trailing fraction zeros only, so 1.50 becomes 1.5 but 100 at scale 0 stays 100. Zero
// ends at scale 0.
Decimal Decimal::Normalize() const {
    u128 c = DecimalBuilder::Coef(*this);
    int s = scale_;
    while (s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    return DecimalBuilder::Make(negative_, c, s);
}

int Decimal::Digits() const { return DigitCount(DecimalBuilder::Coef(*this)); }

// A value equal to a bound is returned itself, with its own scale. min is tested first, so it
// should not exceed max.
Decimal Decimal::Clamp(const Decimal& value, const Decimal& min, const Decimal& max) {
    if (Compare(value, min) < 0)
        return min;
    if (Compare(value, max) > 0)
        return max;
    return value;
}

// Equal values give a, which matters when the scales differ, as with 1.0 and 1.00.
Decimal Decimal::Min(const Decimal& a, const Decimal& b) { return Compare(b, a) < 0 ? b : a; }
Decimal Decimal::Max(const Decimal& a, const Decimal& b) { return Compare(b, a) > 0 ? b : a; }

Decimal Decimal::Pow10(int exponent) {
    if (exponent < -MaxScale || exponent > MaxScale) {
        throw std::invalid_argument("Powers of ten as decimals range from 10^-28 to 10^28.");
    }
    if (exponent >= 0)
        return DecimalBuilder::Make(false, Pow10Table[size_t(exponent)], 0);
    // Negative powers need only the scale: 10^-3 is coefficient 1 at scale 3.
    return DecimalBuilder::Make(false, 1, -exponent);
}

Decimal operator+(const Decimal& a, const Decimal& b) { return DecimalBuilder::AddSigned(a, b.negative_, b); }
Decimal operator-(const Decimal& a, const Decimal& b) {
    // Flips the sign of b and adds; a zero b is passed as non-negative.
    return DecimalBuilder::AddSigned(a, !b.negative_ && !b.IsZero(), b);
}
Decimal operator*(const Decimal& a, const Decimal& b) { return DecimalBuilder::Multiply(a, b); }
Decimal operator/(const Decimal& a, const Decimal& b) { return DecimalBuilder::Divide(a, b); }
Decimal operator%(const Decimal& a, const Decimal& b) { return DecimalBuilder::Remainder(a, b); }

int Decimal::Compare(const Decimal& a, const Decimal& b) {
    // Zeros are equal whatever their scale or sign flag, so this comes before the sign test.
    bool aZero = a.IsZero(), bZero = b.IsZero();
    if (aZero && bZero)
        return 0;
    if (a.negative_ != b.negative_)
        return a.negative_ ? -1 : 1;
    int magnitude;
    if (a.scale_ == b.scale_) {
        u128 x = DecimalBuilder::Coef(a), y = DecimalBuilder::Coef(b);
        magnitude = x == y ? 0 : (x < y ? -1 : 1);
    } else {
        int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
        // Aligned at the larger scale, 1.5 and 1.50 both become 150 and compare equal. 256 bits
        // hold the scaled coefficient exactly.
        magnitude = U256::Cmp(DecimalBuilder::Scaled(a, scale - a.scale_), DecimalBuilder::Scaled(b, scale - b.scale_));
    }
    return a.negative_ ? -magnitude : magnitude;
}

size_t Decimal::Hash() const {
    // Values that compare equal must hash alike, so 1.5 and 1.50 are brought to one form before
    // their parts are mixed.
    Decimal n = Normalize();
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ULL;
    };
    mix(n.lo_);
    mix(n.mid_);
    mix(n.hi_);
    mix(n.scale_);
    mix(n.negative_ ? 1 : 0);
    return size_t(h);
}

}  // namespace Vantrel::Platform
