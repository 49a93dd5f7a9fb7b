#include "Sql/Schema/SqlTypeNames.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace Vantrel::Sql::Schema::SqlTypeNames {

namespace {

constexpr std::array<QStringView, 2> UnicodeLengthTypes = {u"nvarchar", u"nchar"};
constexpr std::array<QStringView, 4> ByteLengthTypes = {u"varchar", u"char", u"varbinary", u"binary"};
constexpr std::array<QStringView, 2> PrecisionScaleTypes = {u"decimal", u"numeric"};
constexpr std::array<QStringView, 3> ScaleTypes = {u"datetime2", u"time", u"datetimeoffset"};

template <size_t N>
bool In(const std::array<QStringView, N>& group, const QString& name) {
    return std::ranges::find(group, QStringView(name)) != group.end();
}

QString Length(int16_t maxLength, int divisor) {
    return maxLength == -1 ? QStringLiteral("max") : QString::number(maxLength / divisor);
}

}  // namespace

QString Format(const QString& name, const QString& schema, bool isUserDefined, int16_t maxLength, uint8_t precision,
               uint8_t scale) {
    if (isUserDefined)
        return schema + u'.' + name;
    if (In(UnicodeLengthTypes, name))
        return name + u'(' + Length(maxLength, 2) + u')';
    if (In(ByteLengthTypes, name))
        return name + u'(' + Length(maxLength, 1) + u')';
    if (In(PrecisionScaleTypes, name))
        return name + u'(' + QString::number(precision) + u',' + QString::number(scale) + u')';
    if (In(ScaleTypes, name))
        return name + u'(' + QString::number(scale) + u')';
    return name;
}

}  // namespace Vantrel::Sql::Schema::SqlTypeNames
