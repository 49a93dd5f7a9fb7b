#include "Platform/Types/RecordText.h"

#include <QLocale>

namespace Vantrel::Platform {

void AppendText(QString& out, const QString& value) { out += value; }
void AppendText(QString& out, bool value) { out += value ? u"True" : u"False"; }
void AppendText(QString& out, int32_t value) { out += QString::number(value); }
void AppendText(QString& out, int64_t value) { out += QString::number(static_cast<qlonglong>(value)); }
void AppendText(QString& out, double value) { out += QString::number(value, 'g', QLocale::FloatingPointShortest); }
void AppendText(QString& out, const DateTime& value) { out += value.ToString(u"MM/dd/yyyy HH:mm:ss"); }

void AppendText(QString& out, const RowValue& value) {
    if (!IsNullOrAbsent(value))
        out += DebugString(value);
}

size_t HashOf(const QString& value) { return qHash(value); }
size_t HashOf(bool value) { return value ? 1u : 0u; }
size_t HashOf(int32_t value) { return std::hash<int32_t>{}(value); }
size_t HashOf(int64_t value) { return std::hash<int64_t>{}(value); }
// 0.0 and -0.0 compare equal, so they hash alike.
size_t HashOf(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }
size_t HashOf(const DateTime& value) { return std::hash<int64_t>{}(value.Ticks()); }

namespace {

size_t HashOfAlternative(const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, DbNull>)
        return 0;
    else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>)
        return qHash(v);
    else if constexpr (std::is_same_v<T, Decimal>)
        return v.Hash();
    else if constexpr (std::is_same_v<T, DateTime> || std::is_same_v<T, TimeSpan>)
        return std::hash<int64_t>{}(v.Ticks());
    else if constexpr (std::is_same_v<T, DateTimeOffset>)
        return std::hash<int64_t>{}(v.UtcDateTime().Ticks());
    else if constexpr (std::is_same_v<T, Guid>)
        return qHashBits(v.Bytes().data(), v.Bytes().size());
    else if constexpr (std::is_floating_point_v<T>)
        return v == 0 ? 0 : std::hash<T>{}(v);  // 0.0 and -0.0 are equal
    else
        return std::hash<T>{}(v);
}

}  // namespace

size_t HashOf(const RowValue& value) {
    size_t seed = value.index();
    HashCombine(seed, std::visit([](const auto& v) { return HashOfAlternative(v); }, value));
    return seed;
}

}  // namespace Vantrel::Platform
