#include "Core/Resources/ResourceGraphJson.h"

#include <stdexcept>

namespace Vantrel::Core::Resources {

ResourceGraphFormatException::ResourceGraphFormatException()
        : VantrelException(QStringLiteral("Resource Graph returned an answer that cannot be read. Try again later.")) {}

namespace ResourceGraphJsonContext {
namespace {

using Json = nlohmann::ordered_json;

Json Text(const std::optional<QString>& text) {
    if (!text)
        return nullptr;
    const QByteArray bytes = text->toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

[[noreturn]] void Unreadable(const char* why) {
    try {
        throw std::runtime_error(why);
    } catch (const std::runtime_error&) {
        throw ResourceGraphFormatException();
    }
}

}  // namespace

QByteArray Serialize(const ResourceGraphRequest& request) {
    Json options = Json::object();
    if (request.Options.SkipToken)
        options["$skipToken"] = Text(request.Options.SkipToken);
    options["$top"] = request.Options.Top;
    options["resultFormat"] = Text(request.Options.ResultFormat);
    Json body = Json::object();
    body["query"] = Text(request.Query);
    body["options"] = std::move(options);
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<ResourceGraphResponse> DeserializeResponse(const QByteArray& bytes) {
    if (bytes.size() > MaxResponseBytes)
        Unreadable("The answer is longer than a page can be.");
    Json parsed;
    try {
        parsed = Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception&) {
        throw ResourceGraphFormatException();
    }
    if (parsed.is_null())
        return std::nullopt;
    if (!parsed.is_object())
        Unreadable("The answer is not a JSON object.");
    ResourceGraphResponse response;
    if (const auto data = parsed.find("data"); data != parsed.end() && !data->is_null()) {
        if (!data->is_array())
            Unreadable("\"data\" is not an array.");
        response.Data.reserve(data->size());
        for (Json& row : *data)
            response.Data.push_back(std::move(row));
    }
    if (const auto skip = parsed.find("$skipToken"); skip != parsed.end() && !skip->is_null()) {
        if (!skip->is_string())
            Unreadable("\"$skipToken\" is not text.");
        const std::string& token = skip->get_ref<const std::string&>();
        if (static_cast<qsizetype>(token.size()) > MaxSkipTokenLength)
            Unreadable("\"$skipToken\" is too long.");
        response.SkipToken = QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size()));
    }
    return response;
}

}  // namespace ResourceGraphJsonContext
}  // namespace Vantrel::Core::Resources
