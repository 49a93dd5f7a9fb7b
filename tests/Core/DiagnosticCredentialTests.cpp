/*
 * Checks a wrapper around a token credential that passes GetToken on to an inner one and logs how
 * it went. The fixture tests mock the inner credential, call the wrapper, then compare the lines
 * read back from the log with what the caller received. A token gives one line, a failure gives
 * one line and a cancellation gives none; the result or exception must reach the caller unchanged.
 * The expectation on the mock has to be set before GetToken is called.
 */
#include "Core/Diagnostics/DiagnosticCredential.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Http/HttpClient.h"
#include "Core/OperationCanceledException.h"

#include "LogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

namespace Vantrel::Core::Diagnostics {
namespace {

using Identity::AccessToken;
using Identity::TokenRequestContext;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using Tests::S;

class FakeCredential : public Identity::TokenCredential {
public:
    MOCK_METHOD(AccessToken, GetToken, (const TokenRequestContext&, std::stop_token), (override));
};

class DiagnosticCredentialTest : public Tests::LogTurnedOn {
protected:
    // Shared because the wrapper is given the same pointer: the test sets expectations through its
    // own reference, and gmock checks them when the mock is destroyed.
    std::shared_ptr<FakeCredential> inner_ = std::make_shared<FakeCredential>();
};

TEST_F(DiagnosticCredentialTest, ReturnsTheInnerTokenAndLogsWhatWasAskedWithoutTheToken) {
    // A local zone far from UTC must not change the time written.
    const Tests::ScopedEnv zone("TZ", QStringLiteral("Pacific/Kiritimati"));
    // The C library keeps the zone it last loaded, so TZ is read again here, before toLocalTime()
    // below needs it.
    tzset();
    // The zone is 14 hours ahead of UTC, so this expiry reads 04:05:09 on 18 December in local
    // time. The log has to convert it back to 14:05:09.
    const AccessToken token{QStringLiteral("eyJsecret-token-text"),
                            QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9), Qt::UTC).toLocalTime()};
    const TokenRequestContext context{{QStringLiteral("https://database.windows.net/.default")}, QString()};
    EXPECT_CALL(*inner_, GetToken(context, ::testing::_)).WillOnce(::testing::Return(token));
    DiagnosticCredential credential(inner_, QStringLiteral("az login"));
    EXPECT_EQ(credential.GetToken(context, {}), token);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    // MatchesRegex compares the whole string, so extra text after "UTC" would fail too.
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*Z \\[Token\\] Got a token for https://database\\.windows\\.net/\\.default "
                                          "in the home tenant with az login in [0-9]+ ms, good until 14:05:09 UTC"));
    // The leading ".*" of the pattern above would accept a token there, so its absence needs a
    // check of its own.
    EXPECT_THAT(S(lines[0]), Not(HasSubstr("secret-token")));
}

TEST_F(DiagnosticCredentialTest, AFailureIsLoggedAndPassedOnUnchanged) {
    // A type known only to this test shows that the original exception object's type survives.
    // Rethrowing it as a plain std::runtime_error would fail the EXPECT_THROW below.
    struct SignInFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_CALL(*inner_, GetToken).WillOnce(::testing::Throw(SignInFailure("The browser sign-in was refused.")));
    DiagnosticCredential credential(inner_, QStringLiteral("the browser sign-in"));
    EXPECT_THROW(credential.GetToken({{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t-1")}, {}),
                 SignInFailure);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[Token\\] A token for a b in tenant t-1 with the browser sign-in "
                                          "failed: .*SignInFailure: The browser sign-in was refused\\."));
}

TEST_F(DiagnosticCredentialTest, ACancellationPassesOnWithoutALine) {
    // A cancelled sign-in is not a failure, so neither a success line nor a failure line may
    // appear.
    EXPECT_CALL(*inner_, GetToken).WillOnce(::testing::Throw(OperationCanceledException()));
    DiagnosticCredential credential(inner_, QStringLiteral("az login"));
    EXPECT_THROW(credential.GetToken({{QStringLiteral("a")}, {}}, {}), OperationCanceledException);
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(DiagnosticCredentialTest, AServerThatNeverAnsweredIsAFailureNotACancellation) {
    // The exception type decides between the two outcomes: a wrapper that took a time-out for a
    // cancellation would leave the log empty here.
    EXPECT_CALL(*inner_, GetToken)
        .WillOnce(::testing::Throw(Http::HttpTimeoutException(QStringLiteral("The server did not answer."))));
    DiagnosticCredential credential(inner_, QStringLiteral("the browser sign-in"));
    EXPECT_THROW(credential.GetToken({{QStringLiteral("a")}, {}}, {}), Http::HttpTimeoutException);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), HasSubstr("with the browser sign-in failed: "));
    EXPECT_THAT(S(lines[0]), HasSubstr("The server did not answer."));
}

TEST(DiagnosticCredentialDescribe, NamesScopesAndTenant) {
    // Scopes are joined with one space, and a tenant that is empty or only spaces counts as the
    // home tenant.
    const std::vector<std::pair<TokenRequestContext, const char*>> cases{
        {{{QStringLiteral("s1")}, QString()}, "s1 in the home tenant"},
        {{{QStringLiteral("s1")}, QStringLiteral("  ")}, "s1 in the home tenant"},
        {{{QStringLiteral("s1"), QStringLiteral("s2")}, QStringLiteral("contoso")}, "s1 s2 in tenant contoso"},
    };
    for (const auto& [context, text] : cases)
        EXPECT_EQ(DiagnosticCredential::Describe(context), QString::fromUtf8(text));
}

}  // namespace
}  // namespace Vantrel::Core::Diagnostics
