#include "Platform/Tds/Protocol/Values/DecimalValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

#include <algorithm>

namespace Vantrel::Platform::Tds {

namespace {

struct PowersOfTen {
    UInt128 Values[39];
    constexpr PowersOfTen() : Values() {
        Values[0] = 1;
        for (int i = 1; i < 39; ++i)
            Values[i] = Values[i - 1] * 10;
    }
};
constexpr PowersOfTen Powers;

// 10^n for n from 0 to 38 (every precision and scale of a decimal).
UInt128 PowerOfTen(int n) { return Powers.Values[std::clamp(n, 0, 38)]; }

}  // namespace

RowValue ReadDecimal(ByteSource& in, int length, int precision, int scale) {
    if (length != 5 && length != 9 && length != 13 && length != 17)
        ThrowProtocol(QStringLiteral("a decimal of %1 bytes").arg(length));
    const bool positive = in.U8() == 1;
    uint8_t raw[16] = {};
    in.Read(raw, size_t(length - 1));
    UInt128 magnitude = 0;
    for (int i = length - 2; i >= 0; --i)
        magnitude = (magnitude << 8) | raw[i];
    if (magnitude >= PowerOfTen(precision))
        ThrowProtocol(QStringLiteral("a decimal with more digits than its precision of %1").arg(precision));
    while (scale > Decimal::MaxScale && magnitude % 10 == 0) {
        magnitude /= 10;
        --scale;
    }
    if ((magnitude >> 96) != 0 || scale > Decimal::MaxScale)
        throw ValueOverflowException(QStringLiteral(
            "A decimal value read from the server has more digits than this program can hold exactly "
            "(at most 28 to 29 significant digits). Cast the column to a smaller precision in the query."));
    return Decimal::FromParts(!positive && magnitude != 0, uint32_t(magnitude), uint32_t(magnitude >> 32),
                              uint32_t(magnitude >> 64), scale);
}

std::optional<UInt128> ScaledMagnitude(const Decimal& d, int precision, int scale) {
    UInt128 magnitude = UInt128(d.Hi()) << 64 | UInt128(d.Mid()) << 32 | d.Lo();
    int s = d.Scale();
    if (s > scale) {
        const UInt128 divisor = PowerOfTen(s - scale);
        const UInt128 remainder = magnitude % divisor;
        magnitude /= divisor;
        if (remainder * 2 >= divisor)
            ++magnitude;
    } else {
        for (; s < scale; ++s) {
            if (magnitude > PowerOfTen(38) / 10)
                return std::nullopt;
            magnitude *= 10;
        }
    }
    if (magnitude >= PowerOfTen(precision))
        return std::nullopt;
    return magnitude;
}

void WriteDecimal(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    const auto d = AsDecimal(v);
    if (!d)
        ThrowWrongKind(what, v, t);
    const auto magnitude = ScaledMagnitude(*d, t.Precision, t.Scale);
    if (!magnitude)
        ThrowValue(what,
                   QStringLiteral("(%1) does not fit decimal(%2,%3)").arg(d->ToString()).arg(t.Precision).arg(t.Scale));
    const int length = DecimalLength(t.Precision);
    out.U8(uint8_t(length));
    out.U8(d->IsNegative() && *magnitude != 0 ? 0 : 1);
    for (int i = 0; i < length - 1; ++i)
        out.U8(uint8_t(*magnitude >> (8 * i)));
}

}  // namespace Vantrel::Platform::Tds
