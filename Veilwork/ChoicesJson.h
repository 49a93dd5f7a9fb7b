#pragma once
// The scramble choices in JSON: one mapping from records to JSON members,
// which the saved-scramble list and project files share.
//
// A record's JSON members are its stored members (its MemberList), named as
// they are with the first letter in lower case (BatchSize: "batchSize"), in
// that order; a member added to a record is written and read by both files
// without more ado. The values:
//   text, whole number (32 bits), flag   a JSON string, number, true or false
//   enumeration                          its member's name; a number that names no member
//                                        as that number (read: a name in any letter case,
//                                        or a number)
//   std::optional<T>                     a record's member is left out when it has no
//                                        value; a map entry or list element is null
//   record                               an object
//   NameMap<T>                           an object from name to value, in the map's order
//   std::vector<T>                       an array
//
// Reading starts every member of a record at its type's empty value (no
// text, 0, false, the enumeration's member 0, none) and passes over members
// it does not know. Of a map, a null entry is kept as none where values may
// be missing and dropped where they may not; a name given twice keeps its
// first place and its last value, and of names that differ only in letter
// case the first one read stays. How strictly the syntax and member names are
// read are the reader's rules (JsonReader::Rules): each file's own choice.

#include "Core/Json/JsonReader.h"
#include "Core/Json/JsonWriter.h"
#include "Platform/Types/InvariantText.h"
#include "Platform/Types/RecordText.h"
#include "Veilwork/NameMap.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vantrel::Veilwork::ChoicesJson {

using Core::Json::JsonReader;
using Core::Json::JsonWriter;

// The JSON name of a record's member: "BatchSize" is "batchSize".
QString MemberName(QStringView name);

namespace Detail {

template <class T>
concept Record = requires { T::MemberList(); };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Calls each(stored member, its JSON name) for every stored member of R, in order.
template <Record R, class Each>
void ForEachMember(Each&& each) {
    static constexpr auto list = Platform::MembersOf<R>();
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        std::apply([&](const auto&... member) { (all.push_back(MemberName(member.Name)), ...); }, list.Members);
        return all;
    }();
    size_t index = 0;
    std::apply(
        [&](const auto&... member) {
            const auto one = [&](const auto& m) {
                const QString& name = names[index++];
                if constexpr (Platform::IsStoredMember<std::decay_t<decltype(m)>>::value)
                    each(m, name);
            };
            (one(member), ...);
        },
        list.Members);
}

// Whether `member` is the one `skip` points to (never, for another type).
template <class Member, class Skip>
bool IsSkipped(const Member& member, Skip skip) {
    if constexpr (std::is_same_v<decltype(member.Pointer), Skip>)
        return member.Pointer == skip;
    else
        return false;
}

// An enumeration's member for a name read (ignoring case): its members from 0
// on are named by ToString until a value is written as its number.
template <Platform::NamedEnum E>
std::optional<E> Named(const QString& word) {
    for (int i = 0;; ++i) {
        const QString name = ToString(static_cast<E>(i));
        if (name.isEmpty() || !name[0].isLetter())
            return std::nullopt;
        if (Platform::InvariantText::CompareIgnoreCase(name, word) == 0)
            return static_cast<E>(i);
    }
}

// A map built from entries read: the first of names that differ only in case stays.
template <class T>
NameMap<T> ToNameMap(std::vector<std::pair<QString, T>>&& entries) {
    typename NameMap<T>::Map map;
    for (auto& [name, value] : entries)
        map.emplace(std::move(name), std::move(value));
    return NameMap<T>(std::move(map));
}

}  // namespace Detail

// ---- Writing

void Write(JsonWriter& out, const QString& value);
void Write(JsonWriter& out, int32_t value);
void Write(JsonWriter& out, bool value);

template <Platform::NamedEnum E>
void Write(JsonWriter& out, E value) {
    const QString name = ToString(value);
    if (!name.isEmpty() && name[0].isLetter())
        out.Text(name);
    else
        out.Number(static_cast<int32_t>(value));
}

template <class T>
void Write(JsonWriter& out, const std::optional<T>& value);
template <class T>
void Write(JsonWriter& out, const NameMap<T>& map);
template <class T>
void Write(JsonWriter& out, const std::vector<T>& list);
template <Detail::Record R>
void Write(JsonWriter& out, const R& record);

// The members of `record` inside an object the caller has opened, but for
// the member `skip` points to, which the caller writes its own way.
template <Detail::Record R, class Skip = std::nullptr_t>
void WriteMembers(JsonWriter& out, const R& record, Skip skip = nullptr) {
    Detail::ForEachMember<R>([&](const auto& member, const QString& name) {
        const auto& value = member.Of(record);
        if (Detail::IsSkipped(member, skip))
            return;
        if constexpr (Detail::IsOptional<std::decay_t<decltype(value)>>::value) {
            if (!value)
                return;
        }
        out.Name(name);
        Write(out, value);
    });
}

template <Detail::Record R>
void Write(JsonWriter& out, const R& record) {
    out.Open('{');
    WriteMembers(out, record);
    out.Close('}');
}

template <class T>
void Write(JsonWriter& out, const std::optional<T>& value) {
    if (value)
        Write(out, *value);
    else
        out.Null();
}

template <class T>
void Write(JsonWriter& out, const NameMap<T>& map) {
    out.Open('{');
    for (const auto& [name, value] : map) {
        out.Name(name);
        Write(out, value);
    }
    out.Close('}');
}

template <class T>
void Write(JsonWriter& out, const std::vector<T>& list) {
    out.Open('[');
    for (const T& item : list) {
        out.Element();
        Write(out, item);
    }
    out.Close(']');
}

// ---- Reading

void Read(JsonReader& in, QString& value);
void Read(JsonReader& in, int32_t& value);
void Read(JsonReader& in, bool& value);

template <Platform::NamedEnum E>
void Read(JsonReader& in, E& value) {
    if (in.Next() != JsonReader::Kind::String) {
        value = static_cast<E>(in.Int32().value_or(0));
        return;
    }
    const std::optional<E> named = Detail::Named<E>(*in.Text());
    if (!named)
        in.Fail(QStringLiteral("The text names none of the choices there are."));
    value = *named;
}

template <class T>
void Read(JsonReader& in, std::optional<T>& value);
template <class T>
void Read(JsonReader& in, NameMap<T>& map);
template <class T>
void Read(JsonReader& in, std::vector<T>& list);
template <Detail::Record R>
void Read(JsonReader& in, R& record);

// Reads the member `name` of `record` when the record has such a member (by
// the reader's rules on names) and it is not the one `skip` points to; false
// otherwise, and the value is left to the caller.
template <Detail::Record R, class Skip = std::nullptr_t>
bool ReadMember(JsonReader& in, const QString& name, R& record, Skip skip = nullptr) {
    bool found = false;
    Detail::ForEachMember<R>([&](const auto& member, const QString& jsonName) {
        if (found || Detail::IsSkipped(member, skip) || !in.Is(name, jsonName))
            return;
        found = true;
        Read(in, record.*(member.Pointer));
    });
    return found;
}

template <Detail::Record R>
void Read(JsonReader& in, R& record) {
    if (in.Next() != JsonReader::Kind::Object)
        in.Fail(QStringLiteral("An object was expected."));
    Detail::ForEachMember<R>([&](const auto& member, const QString&) {
        auto& value = record.*(member.Pointer);
        value = std::decay_t<decltype(value)>{};
    });
    in.Object([&](const QString& name) {
        if (!ReadMember(in, name, record))
            in.Skip();
    });
}

template <class T>
void Read(JsonReader& in, std::optional<T>& value) {
    if (in.Null()) {
        value.reset();
        return;
    }
    T read{};
    Read(in, read);
    value = std::move(read);
}

template <class T>
void Read(JsonReader& in, NameMap<T>& map) {
    if (in.Null()) {
        map = NameMap<T>();
        return;
    }
    if (in.Next() != JsonReader::Kind::Object)
        in.Fail(QStringLiteral("An object was expected."));
    std::vector<std::pair<QString, T>> entries;
    std::vector<bool> dropped;      // null where a value may not be missing
    QHash<QString, size_t> places;  // a name's entry, so that a map of many entries is read in one pass
    in.Object([&](const QString& name) {
        T value{};
        const bool null = in.Null();
        if (!null)
            Read(in, value);
        const bool drop = null && !Detail::IsOptional<T>::value;
        const auto place = places.constFind(name);
        if (place != places.constEnd()) {
            entries[*place].second = std::move(value);
            dropped[*place] = drop;
            return;
        }
        places.insert(name, entries.size());
        entries.emplace_back(name, std::move(value));
        dropped.push_back(drop);
    });
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!dropped[i])
            entries[kept++] = std::move(entries[i]);
    }
    entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
    map = Detail::ToNameMap(std::move(entries));
}

template <class T>
void Read(JsonReader& in, std::vector<T>& list) {
    list.clear();
    if (in.Null())
        return;
    if (in.Next() != JsonReader::Kind::Array)
        in.Fail(QStringLiteral("An array was expected."));
    in.Array([&] {
        T item{};
        Read(in, item);
        list.push_back(std::move(item));
    });
}

}  // namespace Vantrel::Veilwork::ChoicesJson
