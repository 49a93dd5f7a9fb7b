#include "Desktop/ViewModels/WholeNumber.h"

#include <limits>

namespace Vantrel::Desktop::ViewModels::WholeNumber {

using Platform::Decimal;

Decimal RoundHalfEven(const Decimal& value) {
    const Decimal floor = value.Floor();
    const Decimal rest = value - floor;
    static const Decimal half = Decimal::Parse(u"0.5");
    static const Decimal two = Decimal::Parse(u"2");
    if (rest > half || (rest == half && floor % two != Decimal::Zero))
        return floor + Decimal::One;
    return floor;
}

std::optional<int32_t> Whole(const std::optional<Decimal>& value) {
    if (!value)
        return std::nullopt;
    static const Decimal min(std::numeric_limits<int32_t>::min());
    static const Decimal max(std::numeric_limits<int32_t>::max());
    return Decimal::Clamp(RoundHalfEven(*value), min, max).ToInt32();
}

std::optional<Decimal> FromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::FromDouble(value.toDouble());
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return Decimal::Parse(text);
}

QVariant ToVariant(const std::optional<int32_t>& value) {
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

}  // namespace Vantrel::Desktop::ViewModels::WholeNumber
