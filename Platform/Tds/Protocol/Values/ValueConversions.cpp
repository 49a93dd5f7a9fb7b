#include "Platform/Tds/Protocol/Values/ValueConversions.h"

namespace Vantrel::Platform::Tds {

std::optional<int64_t> AsInteger(const RowValue& v) {
    switch (KindOf(v)) {
    case RowValueKind::Flag: return std::get<bool>(v) ? 1 : 0;
    case RowValueKind::Byte: return std::get<uint8_t>(v);
    case RowValueKind::Int16: return std::get<int16_t>(v);
    case RowValueKind::Int32: return std::get<int32_t>(v);
    case RowValueKind::Int64: return std::get<int64_t>(v);
    case RowValueKind::Decimal: {
        const auto& d = std::get<Decimal>(v);
        if (d != d.Truncate())
            return std::nullopt;
        try {
            return d.ToInt64();
        } catch (const OverflowException&) {
            return std::nullopt;
        }
    }
    default: return std::nullopt;
    }
}

std::optional<Decimal> AsDecimal(const RowValue& v) {
    switch (KindOf(v)) {
    case RowValueKind::Decimal: return std::get<Decimal>(v);
    case RowValueKind::Double: return Decimal::FromDouble(std::get<double>(v));
    case RowValueKind::Single: return Decimal::FromFloat(std::get<float>(v));
    default:
        if (auto i = AsInteger(v))
            return Decimal(static_cast<long long>(*i));
        return std::nullopt;
    }
}

std::optional<double> AsDouble(const RowValue& v) {
    switch (KindOf(v)) {
    case RowValueKind::Double: return std::get<double>(v);
    case RowValueKind::Single: return double(std::get<float>(v));
    case RowValueKind::Decimal: return std::get<Decimal>(v).ToDouble();
    default:
        if (auto i = AsInteger(v))
            return double(*i);
        return std::nullopt;
    }
}

void ThrowValue(const ValueName& what, const QString& problem) {
    throw TdsException(QStringLiteral("The value for %1 %2.").arg(what.Text(), problem));
}

void ThrowWrongKind(const ValueName& what, const RowValue& v, const TypeInfo& type) {
    ThrowValue(what, QStringLiteral("is a %1, which a %2 column cannot take").arg(KindName(KindOf(v)), TypeName(type)));
}

}  // namespace Vantrel::Platform::Tds
