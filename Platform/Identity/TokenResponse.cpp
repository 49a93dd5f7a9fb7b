#include "Platform/Identity/TokenResponse.h"

#include "Platform/Identity/OutsideText.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace Vantrel::Platform::Identity {
namespace TokenResponseJson {
namespace {

using Json = nlohmann::json;

std::optional<Json> ParseObject(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > MaxBodyBytes)
        return std::nullopt;
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A string member: nothing when absent or null; false in `ok` when it has
// another type or is longer than `limit`.
std::optional<QString> Text(const Json& object, const char* name, qsizetype limit, bool& ok) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string()) {
        ok = false;
        return std::nullopt;
    }
    const std::string& value = found->get_ref<const std::string&>();
    if (static_cast<qsizetype>(value.size()) > limit) {
        ok = false;
        return std::nullopt;
    }
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

std::optional<qint64> Seconds(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    return OutsideText::Seconds(*found, MaxExpiresIn);
}

// The JSON object inside Base64url text (a JWT part or the client info).
std::optional<Json> DecodeObject(const QString& text) {
    if (text.isEmpty() || text.size() > MaxTokenLength)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return ParseObject(decoded.decoded);
}

}  // namespace

std::optional<TokenResponse> ParseSuccess(const QByteArray& body) {
    const std::optional<Json> object = ParseObject(body);
    if (!object)
        return std::nullopt;
    bool ok = true;
    TokenResponse response;
    const std::optional<QString> access = Text(*object, "access_token", MaxTokenLength, ok);
    const std::optional<qint64> expiresIn = Seconds(*object, "expires_in");
    response.RefreshToken = Text(*object, "refresh_token", MaxTokenLength, ok).value_or(QString());
    response.IdToken = Text(*object, "id_token", MaxTokenLength, ok).value_or(QString());
    response.ClientInfo = Text(*object, "client_info", MaxTextLength, ok).value_or(QString());
    response.Scope = Text(*object, "scope", MaxTextLength, ok).value_or(QString());
    if (!ok || !access || !IsTokenText(*access) || !expiresIn)
        return std::nullopt;
    if (!response.RefreshToken.isEmpty() && !IsTokenText(response.RefreshToken))
        return std::nullopt;
    response.AccessToken = *access;
    response.ExpiresIn = *expiresIn;
    return response;
}

TokenError ParseError(const QByteArray& body) {
    const std::optional<Json> object = ParseObject(body);
    if (!object)
        return {};
    bool ok = true;
    TokenError error;
    error.Error = Text(*object, "error", MaxTextLength, ok).value_or(QString());
    const auto found = object->find("error_description");
    if (found != object->end() && found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        error.Description =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<std::size_t>(text.size(), MaxTextLength)));
    }
    if (!ok)
        error.Error.clear();
    return error;
}

std::optional<SignedInAccount> ParseAccount(const TokenResponse& response) {
    SignedInAccount account;
    QString objectId;
    bool ok = true;
    const QStringList parts = response.IdToken.split(u'.');
    if (parts.size() == 3) {
        if (const std::optional<Json> claims = DecodeObject(parts[1])) {
            account.Username = Text(*claims, "preferred_username", MaxTextLength, ok).value_or(QString());
            account.TenantId = Text(*claims, "tid", MaxTextLength, ok).value_or(QString());
            objectId = Text(*claims, "oid", MaxTextLength, ok).value_or(QString());
        }
    }
    if (const std::optional<Json> info = DecodeObject(response.ClientInfo)) {
        const QString uid = Text(*info, "uid", MaxTextLength, ok).value_or(QString());
        const QString utid = Text(*info, "utid", MaxTextLength, ok).value_or(QString());
        if (!uid.isEmpty())
            account.HomeAccountId = uid + u'.' + utid;
    }
    if (account.HomeAccountId.isEmpty() && !objectId.isEmpty())
        account.HomeAccountId = objectId + u'.' + account.TenantId;
    if (!ok || account.HomeAccountId.isEmpty())
        return std::nullopt;
    return account;
}

}  // namespace TokenResponseJson

bool IsTokenText(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

}  // namespace Vantrel::Platform::Identity
