/*
 * Keeps access and refresh tokens either in memory or, when the cache has a name, as one JSON text
 * in a keyring item. Every change goes through Update, which loads the whole cache, edits it and
 * saves it under one lock; lookups load a copy under the same lock and search it afterwards.
 * Tenants and scopes are brought to one form before they are stored or compared. Serialize and
 * Deserialize must agree on field names and version, as a text that does not fit is read as an
 * empty cache.
 */
#include "Platform/Identity/TokenCache.h"

#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/TokenResponse.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

namespace Vantrel::Platform::Identity {
namespace {

using Json = nlohmann::ordered_json;

constexpr qsizetype MaxKeyLength = 4096;
// Store trims to this number, so the text in the keyring does not grow without end.
constexpr std::size_t MaxAccessTokensKept = 500;

std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The limit counts UTF-8 bytes. `into` is changed only on success.
bool ReadText(const Json& object, const char* name, qsizetype limit, QString& into) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return false;
    const std::string& value = found->get_ref<const std::string&>();
    if (static_cast<qsizetype>(value.size()) > limit)
        return false;
    into = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    return true;
}

void WriteOwner(Json& entry, const TokenOwner& owner) {
    entry["environment"] = Utf8(owner.Environment);
    entry["clientId"] = Utf8(owner.ClientId);
    entry["homeAccountId"] = Utf8(owner.HomeAccountId);
}

bool ReadOwner(const Json& entry, TokenOwner& owner) {
    return ReadText(entry, "environment", MaxKeyLength, owner.Environment) &&
           ReadText(entry, "clientId", MaxKeyLength, owner.ClientId) &&
           ReadText(entry, "homeAccountId", MaxKeyLength, owner.HomeAccountId);
}

// Points into `object`, which must outlive the result. A list that is too long counts as missing,
// which makes Deserialize refuse the whole text.
const Json* ArrayMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_array() ||
        found->size() > static_cast<std::size_t>(TokenCacheJson::MaxEntries))
        return nullptr;
    return &*found;
}

}  // namespace

namespace TokenCacheJson {

QByteArray Serialize(const TokenCacheData& data) {
    Json object = Json::object();
    // Deserialize accepts only this number, so raising it makes the texts saved before read as
    // empty.
    object["version"] = 1;
    Json access = Json::array();
    for (const CachedAccessToken& token : data.AccessTokens) {
        Json entry = Json::object();
        WriteOwner(entry, token.Owner);
        entry["tenant"] = Utf8(token.Tenant);
        entry["scopes"] = Utf8(token.Scopes);
        entry["secret"] = Utf8(token.Secret);
        entry["expiresOn"] = token.ExpiresOn;
        access.push_back(std::move(entry));
    }
    object["accessTokens"] = std::move(access);
    Json refresh = Json::array();
    for (const CachedRefreshToken& token : data.RefreshTokens) {
        Json entry = Json::object();
        WriteOwner(entry, token.Owner);
        entry["tenant"] = Utf8(token.Tenant);
        entry["secret"] = Utf8(token.Secret);
        refresh.push_back(std::move(entry));
    }
    object["refreshTokens"] = std::move(refresh);
    // Written without line breaks; invalid UTF-8 is replaced, where the default would throw.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// All or nothing: a single bad entry refuses the whole text, so the caller never works with part
// of a cache.
std::optional<TokenCacheData> Deserialize(const QByteArray& bytes) {
    if (bytes.size() > MaxBytes)
        return std::nullopt;
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    const Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto version = parsed.find("version");
    if (version == parsed.end() || !version->is_number_integer() || version->get<int>() != 1)
        return std::nullopt;
    const Json* access = ArrayMember(parsed, "accessTokens");
    const Json* refresh = ArrayMember(parsed, "refreshTokens");
    if (!access || !refresh)
        return std::nullopt;
    TokenCacheData data;
    for (const Json& entry : *access) {
        CachedAccessToken token;
        if (!entry.is_object() || !ReadOwner(entry, token.Owner) ||
            !ReadText(entry, "tenant", MaxKeyLength, token.Tenant) ||
            !ReadText(entry, "scopes", MaxKeyLength, token.Scopes) ||
            !ReadText(entry, "secret", TokenResponseJson::MaxTokenLength, token.Secret))
            return std::nullopt;
        const auto expires = entry.find("expiresOn");
        if (expires == entry.end() || !expires->is_number_integer())
            return std::nullopt;
        token.ExpiresOn = expires->get<qint64>();
        data.AccessTokens.push_back(std::move(token));
    }
    for (const Json& entry : *refresh) {
        CachedRefreshToken token;
        if (!entry.is_object() || !ReadOwner(entry, token.Owner) ||
            !ReadText(entry, "tenant", MaxKeyLength, token.Tenant) ||
            !ReadText(entry, "secret", TokenResponseJson::MaxTokenLength, token.Secret))
            return std::nullopt;
        data.RefreshTokens.push_back(std::move(token));
    }
    return data;
}

}  // namespace TokenCacheJson

// Makes one key for equal scope lists, whatever their order, case or repeats: "User.Read",
// "openid", "Mail.Read", "user.read" become "mail.read user.read". The set does the sorting and
// drops repeats. A list with only the three sign-in scopes gives an empty key.
QString ScopeKey(const QStringList& scopes) {
    static const std::array<QString, 3> signIn{QStringLiteral("openid"), QStringLiteral("profile"),
                                               QStringLiteral("offline_access")};
    std::set<QString> kept;
    for (const QString& scope : scopes) {
        const QString lower = scope.trimmed().toLower();
        if (!lower.isEmpty() && std::find(signIn.begin(), signIn.end(), lower) == signIn.end())
            kept.insert(lower);
    }
    return QStringList(kept.begin(), kept.end()).join(u' ');
}

SecureStorageSettings TokenCache::PersistentSettings(const QString& name) {
    SecureStorageSettings settings;
    settings.SchemaName = "com.vantrel.tokencache";
    settings.Collection = "default";
    settings.Label = "Vantrel token cache (" + name.toUtf8() + ")";
    // These values find the item again, so changing one leaves earlier caches unfound. Caches with
    // the same name share one item and, through ItemLock, one lock.
    settings.Attributes = {{"Product", "Vantrel"}, {"Kind", "Token cache"}, {"Name", name.toUtf8()}};
    return settings;
}

TokenCache::TokenCache(std::optional<QString> persistentName) {
    if (persistentName)
        storage_ = std::make_shared<SecureStorage>(PersistentSettings(*persistentName));
}

// Takes no lock itself: Update and the two lookups already hold it here, and locking the same
// std::mutex twice in one thread is not allowed.
TokenCacheData TokenCache::Load() {
    if (!storage_)
        return memory_;
    std::optional<QByteArray> text;
    try {
        text = storage_->Read();
    } catch (const SecureStorageException&) {
        throw CachePersistenceException();
    }
    // No item and an empty one both mean an empty cache, while a keyring failure throws, so Update
    // cannot save over tokens it was unable to read.
    if (!text || text->isEmpty())
        return {};
    // A damaged cache holds nothing usable; the next sign-in replaces it.
    return TokenCacheJson::Deserialize(*text).value_or(TokenCacheData{});
}

void TokenCache::Save(const TokenCacheData& data) {
    if (!storage_) {
        memory_ = data;
        return;
    }
    try {
        // An empty cache removes the item instead of storing empty lists.
        if (data.AccessTokens.empty() && data.RefreshTokens.empty())
            storage_->Clear();
        else
            storage_->Write(TokenCacheJson::Serialize(data));
    } catch (const SecureStorageException&) {
        throw CachePersistenceException();
    }
}

template <typename Change>
void TokenCache::Update(Change change) {
    // Held from load to save, so that another cache object of this process over the same item
    // cannot slip a change in between and have it lost. If the load or the change throws, nothing
    // is saved.
    std::lock_guard guard(storage_ ? storage_->ItemLock() : memoryLock_);
    TokenCacheData data = Load();
    change(data);
    Save(data);
}

std::optional<CachedAccessToken> TokenCache::FindAccessToken(const TokenOwner& owner, const QString& tenant,
                                                             const QStringList& scopes, const QDateTime& goodUntil) {
    const QString scopeKey = ScopeKey(scopes);
    const QString tenantKey = tenant.toLower();
    TokenCacheData data;
    {
        // Held only for the load; the search runs on a private copy.
        std::lock_guard guard(storage_ ? storage_->ItemLock() : memoryLock_);
        data = Load();
    }
    for (const CachedAccessToken& token : data.AccessTokens) {
        // The scopes must match exactly: a token for "mail.read user.read" is not found for
        // "user.read" alone. The expiry must lie after goodUntil, so with 1000 asked for, 1000
        // fails and 1001 passes.
        if (token.Owner == owner && token.Tenant == tenantKey && token.Scopes == scopeKey &&
            token.ExpiresOn > goodUntil.toSecsSinceEpoch())
            return token;
    }
    return std::nullopt;
}

std::optional<QString> TokenCache::FindRefreshToken(const TokenOwner& owner, const QString& tenant) {
    const QString tenantKey = tenant.toLower();
    TokenCacheData data;
    {
        std::lock_guard guard(storage_ ? storage_->ItemLock() : memoryLock_);
        data = Load();
    }
    std::optional<QString> any;
    for (const CachedRefreshToken& token : data.RefreshTokens) {
        if (!(token.Owner == owner))
            continue;
        if (token.Tenant == tenantKey)
            return token.Secret;
        // Overwritten on each match, so the last one in the list wins. With tokens for tenants A
        // and then B, a request for C gets B's.
        any = token.Secret;
    }
    return any;
}

void TokenCache::Store(const TokenOwner& owner, const QString& tenant, const QStringList& scopes,
                       const QString& accessToken, const QDateTime& expiresOn, const QString& refreshToken) {
    const QString scopeKey = ScopeKey(scopes);
    const QString tenantKey = tenant.toLower();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Update([&](TokenCacheData& data) {
        auto& access = data.AccessTokens;
        access.erase(
            std::remove_if(access.begin(), access.end(),
                           [&](const CachedAccessToken& token) {
                               // Expired tokens of every account go as well, so each store also
                               // cleans up.
                               return token.ExpiresOn <= now ||
                                      (token.Owner == owner && token.Tenant == tenantKey && token.Scopes == scopeKey);
                           }),
            access.end());
        access.push_back({owner, tenantKey, scopeKey, accessToken, expiresOn.toSecsSinceEpoch()});
        if (access.size() > MaxAccessTokensKept) {
            // Sorted with the latest expiry first, so the cut drops the tokens that would end
            // soonest: with 501, just one goes.
            std::sort(access.begin(), access.end(),
                      [](const CachedAccessToken& a, const CachedAccessToken& b) { return a.ExpiresOn > b.ExpiresOn; });
            access.resize(MaxAccessTokensKept);
        }
        // Leaves only the lambda: the access token is still saved, and refresh tokens stored
        // earlier stay as they are.
        if (refreshToken.isEmpty())
            return;
        auto& refresh = data.RefreshTokens;
        // The newest refresh token of the account goes last, so it is the
        // one used for a tenant that has none of its own.
        refresh.erase(std::remove_if(refresh.begin(), refresh.end(),
                                     [&](const CachedRefreshToken& token) {
                                         return token.Owner == owner && token.Tenant == tenantKey;
                                     }),
                      refresh.end());
        refresh.push_back({owner, tenantKey, refreshToken});
        // Drops the oldest from the front. One entry too many would make ArrayMember refuse the
        // list, and the whole cache would read as empty.
        if (refresh.size() > static_cast<std::size_t>(TokenCacheJson::MaxEntries))
            refresh.erase(refresh.begin(), refresh.end() - TokenCacheJson::MaxEntries);
    });
}

// Matches on the account alone, whatever the client or environment. If no token is left, Save
// deletes the keyring item.
void TokenCache::RemoveAccount(const QString& homeAccountId) {
    Update([&](TokenCacheData& data) {
        std::erase_if(data.AccessTokens,
                      [&](const CachedAccessToken& token) { return token.Owner.HomeAccountId == homeAccountId; });
        std::erase_if(data.RefreshTokens,
                      [&](const CachedRefreshToken& token) { return token.Owner.HomeAccountId == homeAccountId; });
    });
}

}  // namespace Vantrel::Platform::Identity
