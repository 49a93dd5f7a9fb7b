#pragma once
// Entra ID sign-in for the application: the browser sign-in remembered as an
// authentication record in "account.json", or the Azure CLI's login, handed
// out as token credentials that log every token request.

#include "Core/Identity/ISignInService.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/Identity/AuthenticationRecord.h"
#include "Platform/Identity/InteractiveBrowserCredential.h"
#include "Platform/Identity/UrlOpener.h"

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace Vantrel::Core::Identity {

// Where and how to sign in; the defaults are the public Azure cloud's.
struct SignInSettings {
    QString AuthorityHost =
        QString::fromLatin1(Platform::Identity::InteractiveBrowserCredentialOptions::DefaultAuthorityHost);
    QString ClientId = QString::fromLatin1(Platform::Identity::InteractiveBrowserCredentialOptions::DefaultClientId);
    // The Azure Resource Manager endpoint; a sign-in asks for its default
    // scope (the endpoint followed by "/.default").
    QString ResourceManagerEndpoint = QStringLiteral("https://management.azure.com");
    // The persistent token cache in the keyring.
    QString TokenCacheName = QStringLiteral("vantrel");
    // How long az may take for one token.
    std::chrono::milliseconds AzureCliTimeout{std::chrono::seconds(60)};
    // Opens the browser; absent: the desktop's URL handler (xdg-open).
    Platform::Identity::UrlOpener OpenUrl;
    // The HTTPS client for the token endpoint; absent: one of the
    // credential's own.
    std::shared_ptr<const Platform::Http::HttpClient> Client;
};

class SignInService final : public ISignInService {
public:
    // `recordPath`: where the remembered sign-in is kept (the application
    // gives the data folder's "account.json"). `allowPrompt`: whether a
    // credential may open the browser by itself when it needs the user.
    SignInService(QString recordPath, bool allowPrompt, SignInSettings settings = {});

    const QString& RecordPath() const { return recordPath_; }
    bool AllowPrompt() const { return allowPrompt_; }

    std::shared_ptr<TokenCredential> GetCredential(bool useAzureCli, std::stop_token stop) override;
    SignInAccount SignIn(std::stop_token stop) override;
    std::optional<SignInAccount> GetAccount(std::stop_token stop) override;
    // Deletes the record file and the account's tokens from the persistent
    // token cache; true when a record file was there and has been deleted.
    bool SignOut() override;

    // The Resource Manager endpoint's default scope.
    QString SignInScope() const;

    // Longest "account.json" read; a longer one counts as damaged.
    static constexpr qsizetype MaxRecordBytes = Platform::Identity::AuthenticationRecordJson::MaxBytes;

private:
    std::shared_ptr<Platform::Identity::InteractiveBrowserCredential> CreateBrowserCredential(
        const std::optional<Platform::Identity::AuthenticationRecord>& record) const;
    Platform::Identity::AuthenticationRecord AuthenticateAndSave(
        Platform::Identity::InteractiveBrowserCredential& credential, std::stop_token stop) const;
    static bool IsSecureStoreFailure(std::exception_ptr exception);
    std::optional<Platform::Identity::AuthenticationRecord> LoadRecord(std::stop_token stop) const;
    void SaveRecord(const Platform::Identity::AuthenticationRecord& record, std::stop_token stop) const;
    static SignInAccount ToAccount(const Platform::Identity::AuthenticationRecord& record);
    // The remembered record, or nothing when there is none or it cannot be read.
    std::optional<Platform::Identity::AuthenticationRecord> ReadableRecord(std::stop_token stop) const;
    // Removes the account's tokens from the cache; a failure is logged under `what`.
    void RemoveTokens(const Platform::Identity::AuthenticationRecord& record, const QString& what) const;

    QString recordPath_;
    bool allowPrompt_;
    SignInSettings settings_;
};

}  // namespace Vantrel::Core::Identity
