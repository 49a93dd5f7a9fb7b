#include "Platform/Types/RowValue.h"

namespace Vantrel::Platform {

QString KindName(RowValueKind kind) {
    switch (kind) {
    case RowValueKind::Absent: return QStringLiteral("absent value");
    case RowValueKind::Null: return QStringLiteral("NULL");
    case RowValueKind::Text: return QStringLiteral("text");
    case RowValueKind::Flag: return QStringLiteral("flag");
    case RowValueKind::Byte: return QStringLiteral("8-bit unsigned integer");
    case RowValueKind::Int16: return QStringLiteral("16-bit integer");
    case RowValueKind::Int32: return QStringLiteral("32-bit integer");
    case RowValueKind::Int64: return QStringLiteral("64-bit integer");
    case RowValueKind::Decimal: return QStringLiteral("decimal number");
    case RowValueKind::Single: return QStringLiteral("32-bit floating number");
    case RowValueKind::Double: return QStringLiteral("64-bit floating number");
    case RowValueKind::Bytes: return QStringLiteral("byte string");
    case RowValueKind::DateTime: return QStringLiteral("date-time");
    case RowValueKind::DateTimeOffset: return QStringLiteral("date-time with offset");
    case RowValueKind::TimeSpan: return QStringLiteral("time span");
    case RowValueKind::Guid: return QStringLiteral("GUID");
    }
    return QStringLiteral("unknown value");
}

QString DebugString(const RowValue& v) {
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("<absent>"); }
        QString operator()(DbNull) const { return QStringLiteral("NULL"); }
        QString operator()(const QString& s) const { return u'"' + s + u'"'; }
        QString operator()(bool b) const { return b ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(uint8_t x) const { return QString::number(x); }
        QString operator()(int16_t x) const { return QString::number(x); }
        QString operator()(int32_t x) const { return QString::number(x); }
        QString operator()(int64_t x) const { return QString::number(x); }
        QString operator()(const Decimal& d) const { return d.ToString(); }
        QString operator()(float f) const { return QString::number(double(f), 'g', 9); }
        QString operator()(double d) const { return QString::number(d, 'g', 17); }
        QString operator()(const QByteArray& b) const { return "0x" + QString::fromLatin1(b.toHex().toUpper()); }
        QString operator()(const DateTime& d) const { return d.ToRoundTrip(); }
        QString operator()(const DateTimeOffset& d) const { return d.ToRoundTrip(); }
        QString operator()(const TimeSpan& t) const { return t.ToString(); }
        QString operator()(const Guid& g) const { return g.ToString(); }
    };
    return KindName(KindOf(v)) + u' ' + std::visit(Visitor{}, v);
}

}  // namespace Vantrel::Platform
