#pragma once
// Records: plain structs whose members are listed once, in a static
// MemberList() function; their equality, hash and diagnostic text form are
// all derived from that one list.
//
//   struct Segment {
//       QString Name;
//       int32_t From = 0;
//       int32_t To = 0;
//
//       int32_t Length() const { return To - From; }
//
//       static constexpr auto MemberList() {
//           using R = Segment;
//           const std::tuple members{
//               Platform::Member(u"Name", &R::Name),
//               Platform::Member(u"From", &R::From),
//               Platform::Member(u"To", &R::To),
//               Platform::Computed(u"Length", &R::Length),
//           };
//           return Platform::ListMembers(u"Segment", members);
//       }
//       VANTREL_RECORD(Segment)
//   };
//   // At global scope, only where std::unordered_* containers want the record as a key:
//   VANTREL_RECORD_STD_HASH(Vantrel::Area::Segment)
//
//   Segment{u"a"_s, 1, 4}.ToString()  ->  "Segment { Name = a, From = 1, To = 4, Length = 3 }"
//
// - Member(name, &R::member) names a stored member. The list names every
//   stored member, in declaration order; a record whose list misses one does
//   not compile.
// - Computed(name, &R::function) names a const member function without
//   arguments. It is printed where it stands in the list and takes no part in
//   equality or hash.
// - ListMembers(typeName, [ListStyle,] members) adds the type name for the
//   text form and how the record's lists print (Spaced unless given).
// - VANTREL_RECORD(R), after MemberList(), declares from the list:
//   operator== (stored members compared in order, each with its own ==, so
//   SharedList members by identity), size_t Hash() const (agrees with ==),
//   QString ToString() const, and the qHash() that QHash and QSet find.
//
// Text form: "TypeName { Member = value, Member = value }". Flags print True
// or False, absent values print nothing, numbers in the invariant form,
// date-times as MM/dd/yyyy HH:mm:ss, enumerations through the ToString
// function of their own namespace, nested records through their own
// ToString(), lists as their entries between brackets ("[ a, b ]" and "[ ]",
// or compactly "[a, b]" and "[]"), a row value as Platform::DebugString (NULL
// and absent print nothing). A type of another library with a list form of
// its own offers AppendText(QString&, const T&, ListStyle) in its namespace.
// Nothing parses this form.
//
// Hashes: texts, numbers, flags, dates and values by value, lists by identity
// (as SharedList compares), records through their own Hash(), members combined
// in declaration order. A type of another library hashes through
// HashOf(const T&) in its namespace.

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
#include <tuple>
#include <type_traits>
#include <utility>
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

void AppendText(QString& out, const QString& value);
void AppendText(QString& out, bool value);
void AppendText(QString& out, int32_t value);
void AppendText(QString& out, int64_t value);
// The shortest invariant text that reads back as the same value ("166", "53.5").
void AppendText(QString& out, double value);
void AppendText(QString& out, const DateTime& value);
// DebugString of the value; NULL and absent print nothing.
void AppendText(QString& out, const RowValue& value);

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

// One member's value in a record's text form: a type with its own list form
// first, then lists in the record's style, then everything else.
template <class V>
void AppendMember(QString& out, const V& value, ListStyle lists) {
    if constexpr (requires { AppendText(out, value, lists); })
        AppendText(out, value, lists);
    else if constexpr (IsRecordList<V>::value)
        AppendList(out, value, lists);
    else
        AppendText(out, value);
}

// Builds a text form member by member:
//   RecordText(u"Point")(u"X", x)(u"Y", y).Finish()  ->  "Point { X = 1, Y = 2 }"
// Records print through VANTREL_RECORD; this is for a form put together by hand.
class RecordText {
public:
    explicit RecordText(QStringView typeName, ListStyle lists = ListStyle::Spaced) : lists_(lists) {
        text_ += typeName;
        text_ += u" { ";
    }

    template <class V>
    RecordText& operator()(QStringView name, const V& value) {
        Name(name);
        AppendMember(text_, value, lists_);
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

size_t HashOf(const QString& value);
size_t HashOf(bool value);
size_t HashOf(int32_t value);
size_t HashOf(int64_t value);
size_t HashOf(double value);
size_t HashOf(const DateTime& value);
// The instant, as DateTimeOffset's == compares.
inline size_t HashOf(const DateTimeOffset& value) { return HashOf(value.UtcDateTime()); }
// A row value hashes as it compares: numbers, texts, dates and GUIDs by value.
size_t HashOf(const RowValue& value);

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

// The hash of an absent optional value: it differs from any present value's
// as often as possible.
inline constexpr size_t AbsentHash = 0x5bd1e995u;

template <class T>
size_t HashOf(const std::optional<T>& value) {
    if (!value)
        return AbsentHash;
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

// ---- Records: the member list and what is derived from it

// A stored member of record R: compared, hashed and printed.
template <class R, class T>
struct StoredMember {
    QStringView Name;
    T R::*Pointer;

    const T& Of(const R& record) const { return record.*Pointer; }
    bool Equal(const R& a, const R& b) const { return a.*Pointer == b.*Pointer; }
    void Hash(size_t& seed, const R& record) const { HashCombine(seed, HashOf(record.*Pointer)); }
};

// A computed member of record R (a const member function): printed only.
template <class R, class Function>
struct ComputedMember {
    QStringView Name;
    Function Pointer;

    decltype(auto) Of(const R& record) const { return (record.*Pointer)(); }
    bool Equal(const R&, const R&) const { return true; }
    void Hash(size_t&, const R&) const {}
};

template <class R, class T>
constexpr StoredMember<R, T> Member(QStringView name, T R::*pointer) {
    return {name, pointer};
}

template <class R, class Result>
constexpr ComputedMember<R, Result (R::*)() const> Computed(QStringView name, Result (R::*function)() const) {
    return {name, function};
}

template <class M>
struct IsStoredMember : std::false_type {};
template <class R, class T>
struct IsStoredMember<StoredMember<R, T>> : std::true_type {};

template <class M>
struct IsComputedMember : std::false_type {};
template <class R, class F>
struct IsComputedMember<ComputedMember<R, F>> : std::true_type {};

template <class M>
concept RecordMember = IsStoredMember<M>::value || IsComputedMember<M>::value;

// What a record's MemberList() returns: its type name, list style and members.
template <RecordMember... M>
struct RecordMembers {
    QStringView TypeName;
    ListStyle Lists;
    std::tuple<M...> Members;

    static constexpr size_t StoredCount() { return (size_t(0) + ... + size_t(IsStoredMember<M>::value)); }
};

template <RecordMember... M>
constexpr RecordMembers<M...> ListMembers(QStringView typeName, ListStyle lists, const std::tuple<M...>& members) {
    return {typeName, lists, members};
}

template <RecordMember... M>
constexpr RecordMembers<M...> ListMembers(QStringView typeName, const std::tuple<M...>& members) {
    return {typeName, ListStyle::Spaced, members};
}

namespace Detail {

// Converts to any member type, so that R{AnyMember{}, ...} compiles with as
// many initializers as the aggregate R has members, and no more.
struct AnyMember {
    template <class T>
    operator T() const;
};

template <class R, class... Initializers>
constexpr size_t AggregateMemberCount() {
    if constexpr (requires { R{Initializers{}..., AnyMember{}}; })
        return AggregateMemberCount<R, Initializers..., AnyMember>();
    else
        return sizeof...(Initializers);
}

}  // namespace Detail

// Whether R's MemberList() names as many stored members as R has.
template <class R>
constexpr bool ListsEveryMember() {
    return R::MemberList().StoredCount() == Detail::AggregateMemberCount<R>();
}

// R's member list, checked: a record is a plain struct and its list names
// every stored member.
template <class R>
constexpr auto MembersOf() {
    static_assert(std::is_aggregate_v<R>, "A record is a plain struct with public members.");
    static_assert(ListsEveryMember<R>(), "The record's MemberList() must name every stored member.");
    return R::MemberList();
}

template <class R>
bool RecordEquals(const R& a, const R& b) {
    constexpr auto list = MembersOf<R>();
    return std::apply([&](const auto&... member) { return (member.Equal(a, b) && ...); }, list.Members);
}

template <class R>
size_t RecordHash(const R& record) {
    constexpr auto list = MembersOf<R>();
    size_t seed = 0;
    std::apply([&](const auto&... member) { (member.Hash(seed, record), ...); }, list.Members);
    return seed;
}

template <class R>
QString RecordToString(const R& record) {
    constexpr auto list = MembersOf<R>();
    RecordText text(list.TypeName, list.Lists);
    std::apply([&](const auto&... member) { (text(member.Name, member.Of(record)), ...); }, list.Members);
    return text.Finish();
}

}  // namespace Vantrel::Platform

// Inside a record's body, after its MemberList(): equality, hash, text form and
// qHash, all from the member list.
#define VANTREL_RECORD(Type)                                                                                 \
    friend bool operator==(const Type& a, const Type& b) { return ::Vantrel::Platform::RecordEquals(a, b); } \
    size_t Hash() const { return ::Vantrel::Platform::RecordHash(*this); }                                   \
    QString ToString() const { return ::Vantrel::Platform::RecordToString(*this); }                          \
    friend size_t qHash(const Type& record, size_t seed = 0) noexcept { return qHashMulti(seed, record.Hash()); }

// std::hash for a record (so that it can key std::unordered_* containers);
// at global scope, with the record's full name.
#define VANTREL_RECORD_STD_HASH(QualifiedType)                                                  \
    template <>                                                                                 \
    struct std::hash<QualifiedType> {                                                           \
        size_t operator()(const QualifiedType& record) const noexcept { return record.Hash(); } \
    };
