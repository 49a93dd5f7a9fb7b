// A real sign-in to Entra ID through the browser, run only when
// VANTREL_TEST_ENTRA is set ("1", or a tenant to ask a token in as well).
// The sign-in address is printed, so it can be opened by hand when no
// browser can be started (the test session has no display).

#include "Core/Identity/SignInService.h"
#include "Platform/Identity/UrlOpener.h"

#include "tests/Identity/IdentityTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace Vantrel::Identity::Tests {
namespace {

TEST(RealEntraSignIn, SignsInGetsTokensAndSignsOut) {
    const QString setting = qEnvironmentVariable("VANTREL_TEST_ENTRA").trimmed();
    if (setting.isEmpty())
        GTEST_SKIP() << "Set VANTREL_TEST_ENTRA=1 (or to a tenant) to sign in to Entra ID for real.";
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const UniqueCacheName cache;
    Core::Identity::SignInSettings settings;
    settings.TokenCacheName = cache.Name();
    settings.OpenUrl = [](const QUrl& url) {
        std::fprintf(stderr, "\nOpen this address in a browser on this machine to sign in:\n%s\n\n",
                     url.toEncoded().constData());
        try {
            Platform::Identity::SystemBrowser()(url);
        } catch (const std::exception&) {}
    };
    Core::Identity::SignInService service(data.filePath(QStringLiteral("account.json")), false, settings);

    const Core::Identity::SignInAccount account = service.SignIn({});
    EXPECT_FALSE(account.UserName.isEmpty());
    EXPECT_EQ(service.GetAccount({}), account);

    const auto credential = service.GetCredential(false, {});
    const QStringList scopes{QStringLiteral("https://management.azure.com/.default")};
    const auto token = credential->GetToken({scopes, QString()}, {});
    EXPECT_FALSE(token.Token.isEmpty());
    EXPECT_GT(token.ExpiresOn, QDateTime::currentDateTimeUtc());
    if (setting != QStringLiteral("1")) {
        const auto other =
            credential->GetToken({{QStringLiteral("https://database.windows.net//.default")}, setting}, {});
        EXPECT_FALSE(other.Token.isEmpty());
    }
    EXPECT_TRUE(service.SignOut());
}

}  // namespace
}  // namespace Vantrel::Identity::Tests
