#include "Platform/Tds/Protocol/Values/FloatValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

#include <cmath>

namespace Vantrel::Platform::Tds {

RowValue ReadFloat(ByteSource& in, int length) {
    if (length == 4)
        return in.F32();
    if (length == 8)
        return in.F64();
    ThrowProtocol(QStringLiteral("a floating number of %1 bytes").arg(length));
}

void WriteFloat(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    const auto d = AsDouble(v);
    if (!d)
        ThrowWrongKind(what, v, t);
    if (t.MaxLength == 4) {
        const float f = KindOf(v) == RowValueKind::Single ? std::get<float>(v) : float(*d);
        if (std::isinf(f) && !std::isinf(*d))
            ThrowValue(what, QStringLiteral("is outside the range of real"));
        out.U8(4);
        out.F32(f);
    } else {
        out.U8(8);
        out.F64(*d);
    }
}

}  // namespace Vantrel::Platform::Tds
