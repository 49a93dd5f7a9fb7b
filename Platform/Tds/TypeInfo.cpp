#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

using namespace TdsType;

bool TypeInfo::IsPlp() const {
    if (Type == Xml)
        return true;
    return MaxLength == 0xFFFF && (Type == BigVarBinary || Type == BigVarChar || Type == NVarChar || Type == Udt);
}

bool TypeInfo::IsText() const {
    return Type == BigVarChar || Type == BigChar || Type == NVarChar || Type == NChar || Type == Text ||
           Type == NText || Type == Xml;
}

bool TypeInfo::IsUnicode() const { return Type == NVarChar || Type == NChar || Type == NText || Type == Xml; }

bool TypeInfo::IsLong() const { return Type == Text || Type == NText || Type == Image; }

QString TypeName(const TypeInfo& t, uint32_t userType) {
    switch (t.Type) {
    case Int1: return QStringLiteral("tinyint");
    case Int2: return QStringLiteral("smallint");
    case Int4: return QStringLiteral("int");
    case Int8: return QStringLiteral("bigint");
    case IntN:
        return t.MaxLength == 1   ? QStringLiteral("tinyint")
               : t.MaxLength == 2 ? QStringLiteral("smallint")
               : t.MaxLength == 4 ? QStringLiteral("int")
                                  : QStringLiteral("bigint");
    case Bit:
    case BitN: return QStringLiteral("bit");
    case Flt4: return QStringLiteral("real");
    case Flt8: return QStringLiteral("float");
    case FltN: return t.MaxLength == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case Money: return QStringLiteral("money");
    case Money4: return QStringLiteral("smallmoney");
    case MoneyN: return t.MaxLength == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case DateTime8: return QStringLiteral("datetime");
    case DateTim4: return QStringLiteral("smalldatetime");
    case DateTimeN: return t.MaxLength == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case DecimalLegacy:
    case DecimalN: return QStringLiteral("decimal");
    case NumericLegacy:
    case NumericN: return QStringLiteral("numeric");
    case GuidN: return QStringLiteral("uniqueidentifier");
    case DateN: return QStringLiteral("date");
    case TimeN: return QStringLiteral("time");
    case DateTime2N: return QStringLiteral("datetime2");
    case DateTimeOffsetN: return QStringLiteral("datetimeoffset");
    case BigVarChar: return QStringLiteral("varchar");
    case BigChar: return QStringLiteral("char");
    case NVarChar: return QStringLiteral("nvarchar");
    case NChar: return QStringLiteral("nchar");
    case BigVarBinary: return QStringLiteral("varbinary");
    case BigBinary: return userType == TimestampUserType ? QStringLiteral("timestamp") : QStringLiteral("binary");
    case Text: return QStringLiteral("text");
    case NText: return QStringLiteral("ntext");
    case Image: return QStringLiteral("image");
    case Xml: return QStringLiteral("xml");
    case Udt: return t.UdtName;
    case SsVariant: return QStringLiteral("sql_variant");
    default: return QStringLiteral("null");
    }
}

QString TypeDeclaration(const TypeInfo& t, uint32_t userType) {
    const QString name = TypeName(t, userType);
    auto length = [&](uint32_t units) {
        return t.MaxLength == 0xFFFF ? name + QStringLiteral("(max)") : name + QStringLiteral("(%1)").arg(units);
    };
    switch (t.Type) {
    case DecimalLegacy:
    case DecimalN:
    case NumericLegacy:
    case NumericN: return name + QStringLiteral("(%1,%2)").arg(t.Precision).arg(t.Scale);
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: return name + QStringLiteral("(%1)").arg(t.Scale);
    case BigVarChar:
    case BigChar:
    case BigVarBinary: return length(t.MaxLength);
    case BigBinary: return userType == TimestampUserType ? name : length(t.MaxLength);
    case NVarChar:
    case NChar: return length(t.MaxLength / 2);
    case Udt: return QStringLiteral("varbinary(max)");
    default: return name;
    }
}

TypeInfo ParameterType(const RowValue& v, const Tds::Collation& collation) {
    TypeInfo t;
    switch (KindOf(v)) {
    case RowValueKind::Flag:
        t.Type = BitN;
        t.MaxLength = 1;
        break;
    case RowValueKind::Byte:
        t.Type = IntN;
        t.MaxLength = 1;
        break;
    case RowValueKind::Int16:
        t.Type = IntN;
        t.MaxLength = 2;
        break;
    case RowValueKind::Int32:
        t.Type = IntN;
        t.MaxLength = 4;
        break;
    case RowValueKind::Int64:
        t.Type = IntN;
        t.MaxLength = 8;
        break;
    case RowValueKind::Decimal:
        t.Type = DecimalN;
        t.Precision = 38;
        t.Scale = uint8_t(std::get<Decimal>(v).Scale());
        t.MaxLength = 17;
        break;
    case RowValueKind::Single:
        t.Type = FltN;
        t.MaxLength = 4;
        break;
    case RowValueKind::Double:
        t.Type = FltN;
        t.MaxLength = 8;
        break;
    case RowValueKind::Bytes:
        t.Type = BigVarBinary;
        t.MaxLength = std::get<QByteArray>(v).size() > 8000 ? 0xFFFF : 8000;
        break;
    case RowValueKind::DateTime:
        t.Type = DateTime2N;
        t.Scale = 7;
        break;
    case RowValueKind::DateTimeOffset:
        t.Type = DateTimeOffsetN;
        t.Scale = 7;
        break;
    case RowValueKind::TimeSpan:
        t.Type = TimeN;
        t.Scale = 7;
        break;
    case RowValueKind::Guid:
        t.Type = GuidN;
        t.MaxLength = 16;
        break;
    case RowValueKind::Text:
        t.Type = NVarChar;
        t.MaxLength = std::get<QString>(v).size() > 4000 ? 0xFFFF : 8000;
        t.Collation = collation;
        break;
    default:
        t.Type = NVarChar;
        t.MaxLength = 8000;
        t.Collation = collation;
        break;
    }
    return t;
}

}  // namespace Vantrel::Platform::Tds
