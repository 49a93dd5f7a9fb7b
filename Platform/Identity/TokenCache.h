#pragma once
// Access and refresh tokens by account, tenant and scope. A persistent cache
// keeps them in its own item of the Secret Service keyring, named by the
// cache's name, and reads the item afresh for every look-up, so that every
// credential of every process sees the same tokens; a cache without a name
// keeps them in memory for the life of the object. Nothing is ever written
// to a file.

#include "Platform/Identity/SecureStorage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vantrel::Platform::Identity {

// Which account, application and authority a token belongs to.
struct TokenOwner {
    QString Environment;  // the authority host, e.g. "login.microsoftonline.com"
    QString ClientId;
    QString HomeAccountId;  // "<object id>.<home tenant id>"

    bool operator==(const TokenOwner&) const = default;
};

struct CachedAccessToken {
    TokenOwner Owner;
    QString Tenant;  // lower case
    QString Scopes;  // ScopeKey of the scopes asked for
    QString Secret;
    qint64 ExpiresOn = 0;  // seconds since 1970 (UTC)

    bool operator==(const CachedAccessToken&) const = default;
};

struct CachedRefreshToken {
    TokenOwner Owner;
    QString Tenant;  // lower case: the tenant it was last issued in
    QString Secret;

    bool operator==(const CachedRefreshToken&) const = default;
};

struct TokenCacheData {
    std::vector<CachedAccessToken> AccessTokens;
    std::vector<CachedRefreshToken> RefreshTokens;

    bool operator==(const TokenCacheData&) const = default;
};

// The cache's stored form: a compact JSON object {"version":1,
// "accessTokens":[...],"refreshTokens":[...]}.
namespace TokenCacheJson {

constexpr qsizetype MaxBytes = 8 * 1024 * 1024;
constexpr qsizetype MaxEntries = 2000;

QByteArray Serialize(const TokenCacheData& data);
// Nothing when the bytes are not such an object, an entry lacks a member or
// has one of the wrong type, or a limit (size, entries, token lengths) is
// passed.
std::optional<TokenCacheData> Deserialize(const QByteArray& bytes);

}  // namespace TokenCacheJson

// The scopes as a key: lower-cased, sorted, without duplicates and without
// the sign-in's own scopes (openid, profile, offline_access), joined by
// blanks.
QString ScopeKey(const QStringList& scopes);

class TokenCache {
public:
    // `persistentName` names the keyring item ("vantrel"); absent: memory.
    explicit TokenCache(std::optional<QString> persistentName);

    // An access token for the owner, tenant and scopes that is still good at
    // `goodUntil`.
    std::optional<CachedAccessToken> FindAccessToken(const TokenOwner& owner, const QString& tenant,
                                                     const QStringList& scopes, const QDateTime& goodUntil);
    // The owner's refresh token for `tenant`, else the one it got last in any
    // tenant (Entra ID accepts a refresh token in every tenant the account
    // belongs to).
    std::optional<QString> FindRefreshToken(const TokenOwner& owner, const QString& tenant);
    // Keeps the tokens of one answer; drops access tokens that have expired.
    void Store(const TokenOwner& owner, const QString& tenant, const QStringList& scopes, const QString& accessToken,
               const QDateTime& expiresOn, const QString& refreshToken);
    // Forgets every token of the account (any client, any authority).
    void RemoveAccount(const QString& homeAccountId);

    // Every failure to reach the keyring, or a stored item that cannot be
    // read, raises CachePersistenceException with the cause nested.

    static SecureStorageSettings PersistentSettings(const QString& name);

private:
    TokenCacheData Load();
    void Save(const TokenCacheData& data);
    template <typename Change>
    void Update(Change change);

    std::shared_ptr<SecureStorage> storage_;  // absent: memory_
    std::mutex memoryLock_;
    TokenCacheData memory_;
};

}  // namespace Vantrel::Platform::Identity
