#pragma once
// What the records of every library share: the diagnostic text form
//   TypeName { Member = value, Member = value }
// and hashes that agree with the records' equality.
//
// Text form: flags print True or False, absent values print nothing, numbers in
// the invariant form, date-times as MM/dd/yyyy HH:mm:ss, enumerations through
// the ToString function of their own namespace, nested records through their
// own ToString(), lists as their entries between brackets. Nothing parses this
// form.
//
// Hashes: texts, numbers, flags, dates and values by value, lists by identity
// (as SharedList compares), records through their own Hash(), members combined
// in declaration order.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/RowValue.h"
#include "Platform/Types/SharedList.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::Platform {

// ---- Text form

// How a record prints its list members: "[ a, b ]" and "[ ]", or "[a, b]" and "[]".
enum class ListStyle { Spaced, Compact };

template <class R>
concept HasToString = requires(const R& r) {
    { r.ToString() } -> std::same_as<QString>;
};

// An enumeration whose namespace offers QString ToString(E).
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { ToString(e) } -> std::same_as<QString>;
};

inline void AppendText(QString& out, const QString& value) { out += value; }
inline void AppendText(QString& out, bool value) { out += value ? u"True" : u"False"; }
inline void AppendText(QString& out, int32_t value) { out += QString::number(value); }
inline void AppendText(QString& out, int64_t value) { out += QString::number(static_cast<qlonglong>(value)); }
inline void AppendText(QString& out, const DateTime& value) { out += value.ToString(u"MM/dd/yyyy HH:mm:ss"); }

template <NamedEnum E>
void AppendText(QString& out, E value) {
    out += ToString(value);
}

template <HasToString R>
void AppendText(QString& out, const R& value) {
    out += value.ToString();
}

template <class T>
void AppendText(QString& out, const std::optional<T>& value) {
    if (value)
        AppendText(out, *value);
}

// The entries of a list between brackets, each written by appendItem(out, item).
template <class Sequence, class AppendItem>
void AppendList(QString& out, const Sequence& items, ListStyle style, AppendItem appendItem) {
    const bool spaced = style == ListStyle::Spaced;
    out += spaced ? u"[ " : u"[";
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += u", ";
        first = false;
        appendItem(out, item);
    }
    if (first)
        out += u"]";  // "[ ]" or "[]"
    else
        out += spaced ? u" ]" : u"]";
}

template <class Sequence>
void AppendList(QString& out, const Sequence& items, ListStyle style) {
    AppendList(out, items, style, [](QString& text, const auto& item) { AppendText(text, item); });
}

template <class T>
QString TextOf(const T& value) {
    QString text;
    AppendText(text, value);
    return text;
}

template <class T>
struct IsRecordList : std::false_type {};
template <class T>
struct IsRecordList<SharedList<T>> : std::true_type {};
template <class T, class A>
struct IsRecordList<std::vector<T, A>> : std::true_type {};

// Builds one record's text form member by member:
//   RecordText(u"Point")(u"X", x)(u"Y", y).Finish()  ->  "Point { X = 1, Y = 2 }"
class RecordText {
public:
    explicit RecordText(QStringView typeName, ListStyle lists = ListStyle::Spaced) : lists_(lists) {
        text_ += typeName;
        text_ += u" { ";
    }

    template <class V>
    RecordText& operator()(QStringView name, const V& value) {
        Name(name);
        if constexpr (IsRecordList<V>::value)
            AppendList(text_, value, lists_);
        else
            AppendText(text_, value);
        return *this;
    }

    // A list member whose entries are written by appendItem(out, item).
    template <class Sequence, class AppendItem>
    RecordText& List(QStringView name, const Sequence& items, AppendItem appendItem) {
        Name(name);
        AppendList(text_, items, lists_, appendItem);
        return *this;
    }

    QString Finish() {
        text_ += u" }";
        return std::move(text_);
    }

private:
    void Name(QStringView name) {
        if (!first_)
            text_ += u", ";
        first_ = false;
        text_ += name;
        text_ += u" = ";
    }

    QString text_;
    ListStyle lists_;
    bool first_ = true;
};

// ---- Hashes

inline void HashCombine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class R>
concept HasHash = requires(const R& r) {
    { r.Hash() } -> std::same_as<size_t>;
};

inline size_t HashOf(const QString& value) { return qHash(value); }
inline size_t HashOf(bool value) { return value ? 1u : 0u; }
inline size_t HashOf(int32_t value) { return std::hash<int32_t>{}(value); }
inline size_t HashOf(int64_t value) { return std::hash<int64_t>{}(value); }
inline size_t HashOf(const DateTime& value) { return std::hash<int64_t>{}(value.Ticks()); }

template <class E>
requires std::is_enum_v<E> size_t HashOf(E value) {
    return std::hash<std::underlying_type_t<E>>{}(static_cast<std::underlying_type_t<E>>(value));
}

// Lists hash by identity, as they compare: copies of one list share the same
// vector, so its address stands for the list.
template <class T>
size_t HashOf(const SharedList<T>& value) {
    return std::hash<const void*>{}(static_cast<const void*>(&value.Items()));
}

template <HasHash R>
size_t HashOf(const R& value) {
    return value.Hash();
}

// A row value hashes as it compares: numbers, texts, dates and GUIDs by value.
inline size_t HashOf(const RowValue& value) {
    size_t seed = value.index();
    HashCombine(seed, std::visit(
                          [](const auto& v) -> size_t {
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
                          },
                          value));
    return seed;
}

template <class T>
size_t HashOf(const std::optional<T>& value) {
    if (!value)
        return 0x5bd1e995u;  // absent differs from any present value as often as possible
    size_t seed = 1;
    HashCombine(seed, HashOf(*value));
    return seed;
}

// The hash of a record: its stored members' hashes combined in order.
template <class... Members>
size_t HashMembers(const Members&... members) {
    size_t seed = 0;
    (HashCombine(seed, HashOf(members)), ...);
    return seed;
}

}  // namespace Vantrel::Platform
