// The Azure CLI credential against az stand-ins on a temporary PATH: both
// expiry forms, the exact command line, not logged in, missing, failing,
// unreadable output, a hang ended at the time-out, and cancellation.

#include "Platform/Identity/AzureCliCredential.h"
#include "Platform/Identity/IdentityExceptions.h"

#include "tests/Core/TestSupport.h"
#include "tests/Identity/IdentityTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

namespace Vantrel::Identity::Tests {
namespace {

using namespace Platform::Identity;
using ::testing::HasSubstr;


// Whether a process has ended: it is no more, or only a zombie that nobody
// has reaped yet.
bool Gone(pid_t pid) {
    // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets, so
    // the last ')' is the one that counts. In "4711 (sleep) Z 1" it stands at index 11, and the
    // state letter at 11 + 2 = 13.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a readable stat file, signal 0 probes the process and sends nothing. Only ESRCH
    // means it does not exist; a refusal for lack of rights would mean it still does.
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid, 0) == -1 && errno == ESRCH;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.mid(end + 2, 1) == "Z";
}

const QString Tenant = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

// Each test gets its own folder, which holds the fake az and the files it leaves behind. Those
// files are how the test learns whether az ran, with what arguments, and under which process id.
class AzureCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bin_.isValid()); }

    // Puts an "az" into a folder of its own, first on PATH. Every run
    // writes its arguments, one a line, to "args" and its process id to
    // "pid" beside it (whole, or not at all).
    void StandIn(const QByteArray& body) {
        const QString path = bin_.filePath(QStringLiteral("az"));
        // The preamble comes before the body, so the arguments and the id are on record even when
        // the body hangs or kills itself. The rename at the end is what makes "pid" appear whole.
        Core::Tests::WriteText(path,
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                               "echo $$ > \"$(dirname \"$0\")/pid.new\" && "
                               "mv \"$(dirname \"$0\")/pid.new\" \"$(dirname \"$0\")/pid\"\n" +
                                   body);
        // Without the execute right the file could not be run as a command.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The system folders stay on PATH because the script itself calls dirname, mv, cat and
        // sleep.
        path_.emplace("PATH", bin_.path() + QStringLiteral(":/usr/bin:/bin"));
    }
    QStringList Arguments() const {
        const QString file = bin_.filePath(QStringLiteral("args"));
        return QFileInfo::exists(file) ? Core::Tests::ReadLines(file) : QStringList();
    }
    bool Ran() const { return QFileInfo::exists(bin_.filePath(QStringLiteral("args"))); }
    bool Started() const { return QFileInfo::exists(bin_.filePath(QStringLiteral("pid"))); }
    pid_t Pid() const { return Core::Tests::ReadText(bin_.filePath(QStringLiteral("pid"))).trimmed().toInt(); }
    // Whether the stand-in that wrote "pid" is gone (one ended before it
    // wrote it is gone as well).
    bool Ended() const { return !Started() || Gone(Pid()); }

    // Makes a new credential for each call, so nothing carries over from one call to the next
    // within a test.
    AccessToken Get(const QString& tenant = QString(), std::chrono::milliseconds timeout = std::chrono::seconds(60),
                    std::stop_token stop = {}) {
        AzureCliCredentialOptions options;
        options.ProcessTimeout = timeout;
        return AzureCliCredential(options).GetToken({{Arm}, tenant}, stop);
    }

    QTemporaryDir bin_;
    // Empty until StandIn fills it, since PATH can only be set once the script has its place.
    std::optional<Core::Tests::ScopedEnv> path_;
};

TEST_F(AzureCli, RunsAzWithoutAShellAndReadsTheExactExpiry) {
    // The two expiry fields disagree on purpose of the check: expires_on is 2031-02-07 04:05:06
    // UTC, four days after the date in expiresOn. No time zone can bridge that gap, so the
    // expectation below holds only if expires_on wins.
    StandIn(
        "cat <<'EOF'\n"
        "{\n  \"accessToken\": \"eyJ0eXAi.token\",\n  \"expiresOn\": \"2031-02-03 04:05:06.000000\",\n"
        "  \"expires_on\": 1928203506,\n  \"subscription\": \"s\",\n  \"tenant\": \"t\",\n"
        "  \"tokenType\": \"Bearer\"\n}\nEOF\n");
    const AccessToken token = Get(Tenant);
    EXPECT_EQ(token.Token, QStringLiteral("eyJ0eXAi.token"));
    EXPECT_EQ(token.ExpiresOn, QDateTime::fromSecsSinceEpoch(1928203506, Qt::UTC));
    // With one argument a line, this compares the complete list in order, so an extra or missing
    // option fails too.
    EXPECT_EQ(Arguments(), (QStringList{QStringLiteral("account"), QStringLiteral("get-access-token"),
                                        QStringLiteral("--scope"), Arm, QStringLiteral("--tenant"), Tenant,
                                        QStringLiteral("--output"), QStringLiteral("json")}));
}

TEST_F(AzureCli, WithoutATenantNoneIsPassedAndTheLocalExpiryIsRead) {
    // The warning goes to the error output and must not get mixed into the JSON that is parsed.
    StandIn(
        "echo 'WARNING: a warning on the error output' >&2\n"
        "echo '{\"accessToken\": \"tok\", \"expiresOn\": \"2031-02-03 04:05:06.123456\"}'\n");
    const AccessToken token = Get();
    // expiresOn names no zone and is taken as local time, then turned into UTC. Its fraction of a
    // second is dropped: 04:05:06.123456 becomes 04:05:06.
    EXPECT_EQ(token.ExpiresOn, QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::LocalTime).toUTC());
    EXPECT_EQ(Arguments(),
              (QStringList{QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--scope"),
                           Arm, QStringLiteral("--output"), QStringLiteral("json")}));
}

struct FailureCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray script;
    bool unavailable;  // CredentialUnavailableException, else AuthenticationFailedException
    // A part of the message that must appear, not the whole of it.
    const char* says;
};

class AzureCliFailures : public AzureCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AzureCliFailures, AreClear) {
    StandIn(GetParam().script);
    // Looks through the chain of nested exceptions, so the expected type may be wrapped in another
    // one.
    const std::exception_ptr failure = FailureOf([&] { Get(); });
    if (GetParam().unavailable) {
        EXPECT_TRUE(InChain<CredentialUnavailableException>(failure)) << MessageOf(failure);
    } else {
        EXPECT_TRUE(InChain<AuthenticationFailedException>(failure)) << MessageOf(failure);
    }
    EXPECT_THAT(MessageOf(failure), HasSubstr(GetParam().says));
}

// "Refused" prints two error lines, but the expected text closes its bracket after the first, so
// the traceback must stay out of the message. "NoToken" is valid JSON without an accessToken.
// "Killed" ends by a signal with nothing printed.
INSTANTIATE_TEST_SUITE_P(
    Table, AzureCliFailures,
    ::testing::Values(
        FailureCase{"NotLoggedIn", "echo \"ERROR: Please run 'az login' to setup account.\" >&2\nexit 1\n", true,
                    "The Azure CLI is not logged in. Run az login in a terminal"},
        FailureCase{"Refused",
                    "echo 'ERROR: AADSTS70043: The refresh token has expired.' >&2\n"
                    "echo 'Traceback...' >&2\nexit 2\n",
                    false, "(ERROR: AADSTS70043: The refresh token has expired.)"},
        FailureCase{"NotJson", "echo 'this is not json'\n", false, "The Azure CLI's answer could not be read."},
        FailureCase{"NoToken", "echo '{\"expires_on\": 1928203506}'\n", false, "could not be read"},
        FailureCase{"Killed", "kill -9 $$\n", false, "The Azure CLI could not give a token."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AzureCli, AMissingAzIsUnavailable) {
    // PATH holds only the empty folder, so an az installed on the machine cannot be found.
    const Core::Tests::ScopedEnv path("PATH", bin_.path());
    const std::exception_ptr failure = FailureOf([&] { Get(); });
    EXPECT_TRUE(InChain<CredentialUnavailableException>(failure)) << MessageOf(failure);
    EXPECT_THAT(MessageOf(failure), HasSubstr("not installed"));
}

TEST_F(AzureCli, AHangIsEndedAtTheTimeOut) {
    // exec puts sleep in the shell's place under the same process id, so the id in "pid" is that
    // of the hanging process.
    StandIn("exec sleep 600\n");
    // 2500 ms must appear in the message as 2.5 seconds, not rounded to 2 or 3.
    const std::exception_ptr failure = FailureOf([&] { Get(QString(), std::chrono::milliseconds(2500)); });
    EXPECT_TRUE(InChain<AuthenticationFailedException>(failure)) << MessageOf(failure);
    EXPECT_THAT(MessageOf(failure), HasSubstr("did not give a token within 2.5 seconds, so it was stopped"));
    EXPECT_TRUE(Ended()) << "az still runs";
}

// The Azure CLI's own "az" is a script that starts Python without exec: the
// time-out ends what it started as well.
TEST_F(AzureCli, AHangIsEndedWithWhatAzStarted) {
    // Here sleep is a child with an id of its own, saved in "child" by the same write-then-rename.
    // The shell stays alive in `wait`, so there are two processes to end.
    StandIn(
        "sleep 600 &\n"
        "echo $! > \"$(dirname \"$0\")/child.new\" && mv \"$(dirname \"$0\")/child.new\" \"$(dirname \"$0\")/child\"\n"
        "wait\n");
    // Long enough for the script to have written "child" before it is ended.
    const std::exception_ptr failure = FailureOf([&] { Get(QString(), std::chrono::seconds(5)); });
    EXPECT_TRUE(InChain<AuthenticationFailedException>(failure)) << MessageOf(failure);
    const QString child = bin_.filePath(QStringLiteral("child"));
    ASSERT_TRUE(QFileInfo::exists(child));
    // A killed process takes a moment to go.
    const pid_t started = Core::Tests::ReadText(child).trimmed().toInt();
    EXPECT_TRUE(WaitUntil([&] { return Gone(started); })) << "what az started still runs";
}

TEST_F(AzureCli, StoppingEndsAz) {
    StandIn("exec sleep 600\n");
    std::stop_source stop;
    std::thread stopper([&] {
        if (WaitUntil([&] { return Started(); }))
            stop.request_stop();
    });
    EXPECT_THROW(Get(QString(), std::chrono::seconds(60), stop.get_token()), OperationCanceledException);
    stopper.join();
    EXPECT_TRUE(Started());
    EXPECT_TRUE(Ended()) << "az still runs";
}

TEST_F(AzureCli, TenantsAndScopesAreCheckedBeforeAzRuns) {
    StandIn("echo '{\"accessToken\": \"tok\", \"expires_on\": 1928203506}'\n");
    // The first value would read as an option of az; the others hold characters that a tenant's
    // name or id does not have.
    for (const char* tenant : {"--debug", "t; rm -rf /", "evil.example/x", "a b"}) {
        EXPECT_THROW(Get(QString::fromLatin1(tenant)), IdentityArgumentException) << tenant;
    }
    AzureCliCredential credential;
    EXPECT_THROW(credential.GetToken({{QStringLiteral("--help")}, QString()}, {}), IdentityArgumentException);
    // Exactly one scope may be asked for at a time, even if the second repeats the first.
    EXPECT_THROW(credential.GetToken({{Arm, Arm}, QString()}, {}), IdentityArgumentException);
    AzureCliCredentialOptions options;
    options.TenantId = QStringLiteral("--allow-no-subscriptions");
    // A tenant given in the options is checked when the credential is made, before any token
    // request.
    EXPECT_THROW(AzureCliCredential{options}, IdentityArgumentException);
    EXPECT_FALSE(Ran());
}

}  // namespace
}  // namespace Vantrel::Identity::Tests
