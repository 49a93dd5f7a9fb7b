#include "Platform/Tds/Protocol/Values/GuidValues.h"

#include "Platform/Tds/Protocol/Values/ValueConversions.h"

namespace Vantrel::Platform::Tds {

RowValue ReadGuid(ByteSource& in) {
    std::array<uint8_t, 16> bytes;
    in.Read(bytes.data(), bytes.size());
    return Platform::Guid(bytes);
}

void WriteGuid(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (KindOf(v) != RowValueKind::Guid)
        ThrowWrongKind(what, v, t);
    out.U8(16);
    out.Raw(std::get<Platform::Guid>(v).Bytes().data(), 16);
}

}  // namespace Vantrel::Platform::Tds
