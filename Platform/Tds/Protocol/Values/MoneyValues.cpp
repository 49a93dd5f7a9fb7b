#include "Platform/Tds/Protocol/Values/MoneyValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Values/DecimalValues.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

namespace Vantrel::Platform::Tds {

namespace {

Decimal FromTenThousandths(int64_t units) {
    const bool negative = units < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    return Decimal::FromParts(negative, uint32_t(magnitude), uint32_t(magnitude >> 32), 0, 4);
}

}  // namespace

RowValue ReadMoney(ByteSource& in, int length) {
    if (length == 4)
        return FromTenThousandths(in.I32());
    if (length == 8) {
        const uint64_t hi = in.U32();
        const uint64_t lo = in.U32();
        return FromTenThousandths(int64_t(hi << 32 | lo));
    }
    ThrowProtocol(QStringLiteral("a money value of %1 bytes").arg(length));
}

void WriteMoney(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    const auto d = AsDecimal(v);
    if (!d)
        ThrowWrongKind(what, v, t);
    const auto magnitude = ScaledMagnitude(*d, 19, 4);
    const bool negative = d->IsNegative();
    const UInt128 limit = t.MaxLength == 4 ? (negative ? 2147483648u : 2147483647u)
                                           : (negative ? UInt128(1) << 63 : (UInt128(1) << 63) - 1);
    if (!magnitude || *magnitude > limit)
        ThrowValue(what, QStringLiteral("(%1) is outside the range of %2").arg(d->ToString(), TypeName(t)));
    const int64_t units = negative ? int64_t(0 - uint64_t(*magnitude)) : int64_t(uint64_t(*magnitude));
    if (t.MaxLength == 4) {
        out.U8(4);
        out.I32(int32_t(units));
    } else {
        out.U8(8);
        out.I32(int32_t(units >> 32));
        out.U32(uint32_t(units));
    }
}

}  // namespace Vantrel::Platform::Tds
