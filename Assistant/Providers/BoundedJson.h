#pragma once
// Reading JSON from outside the process with bounds: the text is already
// bounded by its reader; here the nesting of objects and arrays is, so that
// nothing later walks or writes a document deeper than the assistant reads.
// Member access helpers say exactly what kind of value they accept.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vantrel::Assistant::Providers::BoundedJson {

using Json = nlohmann::ordered_json;

// Why a text or a value cannot be read, in a few words for a message (never
// a piece of the text itself).
class JsonFault : public std::runtime_error {
public:
    explicit JsonFault(const std::string& what) : std::runtime_error(what) {}
};

// One JSON document (no comments, no trailing commas, strict UTF-8), nested
// at most Constants::MaxJsonDepth levels. JsonFault otherwise.
Json Parse(std::string_view utf8);
inline Json Parse(const QByteArray& utf8) { return Parse(std::string_view(utf8.constData(), size_t(utf8.size()))); }
// As Parse, but nothing instead of a failure.
std::optional<Json> TryParse(std::string_view utf8);

QString Text(const Json& value);  // a string value as text (the caller checked is_string)

// The member `name` of an object, or null when `object` is no object or
// lacks it.
const Json* Member(const Json& object, const char* name);
// The member when it is an object (or array), else null.
const Json* ObjectMember(const Json& object, const char* name);
const Json* ArrayMember(const Json& object, const char* name);
// The member when it is a string, else none.
std::optional<QString> StringMember(const Json& object, const char* name);

// A string member; none when it is missing or null, JsonFault when it is of
// another kind.
std::optional<QString> NullableString(const Json& object, const char* name);
// A required string member; a JSON null gives the empty text. JsonFault
// when it is missing or of another kind.
QString RequiredString(const Json& object, const char* name);
// A JSON integer within 32 bits; JsonFault otherwise.
int32_t Int32(const Json& value, const char* name);
// A required 32-bit integer member.
int32_t RequiredInt32(const Json& object, const char* name);

}  // namespace Vantrel::Assistant::Providers::BoundedJson
