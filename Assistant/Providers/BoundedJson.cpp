#include "Assistant/Providers/BoundedJson.h"

#include "Assistant/Providers/ProviderConstants.h"

#include <limits>

namespace Vantrel::Assistant::Providers::BoundedJson {

namespace {

struct TooDeep {};

}  // namespace

Json Parse(std::string_view utf8) {
    // The parser keeps its own stack, but whatever walks the document later
    // (writing it back, for one) recurses: refuse deep documents up front.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > Constants::MaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(utf8.begin(), utf8.end(), limitDepth, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const TooDeep&) {
        throw JsonFault("JSON nested more than " + std::to_string(Constants::MaxJsonDepth) + " levels deep");
    } catch (const nlohmann::json::parse_error& error) {
        // The library's text quotes the input; only the position is kept.
        throw JsonFault("not JSON at byte " + std::to_string(error.byte));
    } catch (const nlohmann::json::exception&) {
        // A number beyond the range of a double, for one.
        throw JsonFault("JSON with a value that cannot be read");
    }
}

std::optional<Json> TryParse(std::string_view utf8) {
    try {
        return Parse(utf8);
    } catch (const JsonFault&) {
        return std::nullopt;
    }
}

QString Text(const Json& value) { return QString::fromStdString(value.get_ref<const std::string&>()); }

const Json* Member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

const Json* ObjectMember(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    return member && member->is_object() ? member : nullptr;
}

const Json* ArrayMember(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    return member && member->is_array() ? member : nullptr;
}

std::optional<QString> StringMember(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    if (!member || !member->is_string())
        return std::nullopt;
    return Text(*member);
}

std::optional<QString> NullableString(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    if (!member || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw JsonFault(std::string("the member \"") + name + "\" is not a string");
    return Text(*member);
}

QString RequiredString(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    if (!member)
        throw JsonFault(std::string("the member \"") + name + "\" is missing");
    if (member->is_null())
        return QString();
    if (!member->is_string())
        throw JsonFault(std::string("the member \"") + name + "\" is not a string");
    return Text(*member);
}

int32_t Int32(const Json& value, const char* name) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number <= uint64_t(std::numeric_limits<int32_t>::max()))
            return int32_t(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return int32_t(number);
    }
    throw JsonFault(std::string("the member \"") + name + "\" is not a 32-bit integer");
}

int32_t RequiredInt32(const Json& object, const char* name) {
    const Json* member = Member(object, name);
    if (!member)
        throw JsonFault(std::string("the member \"") + name + "\" is missing");
    return Int32(*member, name);
}

}  // namespace Vantrel::Assistant::Providers::BoundedJson
