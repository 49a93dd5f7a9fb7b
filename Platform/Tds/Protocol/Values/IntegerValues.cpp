#include "Platform/Tds/Protocol/Values/IntegerValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

#include <limits>

namespace Vantrel::Platform::Tds {

RowValue ReadInteger(ByteSource& in, int length) {
    switch (length) {
    case 1: return in.U8();
    case 2: return in.I16();
    case 4: return in.I32();
    case 8: return in.I64();
    default: ThrowProtocol(QStringLiteral("an integer of %1 bytes").arg(length));
    }
}

RowValue ReadBit(ByteSource& in) { return in.U8() != 0; }

void WriteInteger(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    const auto i = AsInteger(v);
    if (!i)
        ThrowWrongKind(what, v, t);
    int64_t lo = 0, hi = 0;
    switch (t.MaxLength) {
    case 1: hi = std::numeric_limits<uint8_t>::max(); break;
    case 2:
        lo = std::numeric_limits<int16_t>::min();
        hi = std::numeric_limits<int16_t>::max();
        break;
    case 4:
        lo = std::numeric_limits<int32_t>::min();
        hi = std::numeric_limits<int32_t>::max();
        break;
    case 8:
        lo = std::numeric_limits<int64_t>::min();
        hi = std::numeric_limits<int64_t>::max();
        break;
    default: throw std::logic_error("An integer type without a valid length was to be sent.");
    }
    if (*i < lo || *i > hi)
        ThrowValue(what, QStringLiteral("(%1) is outside the range of %2").arg(*i).arg(TypeName(t)));
    out.U8(uint8_t(t.MaxLength));
    out.Unsigned(uint64_t(*i), int(t.MaxLength));
}

void WriteBit(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    const auto i = AsInteger(v);
    if (!i || (KindOf(v) != RowValueKind::Flag && *i != 0 && *i != 1))
        ThrowWrongKind(what, v, t);
    out.U8(1);
    out.U8(*i ? 1 : 0);
}

}  // namespace Vantrel::Platform::Tds
