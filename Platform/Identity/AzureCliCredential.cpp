/*
 * Gets a token by running a child process and reading what it prints. GetToken checks the scope
 * and tenant, finds the program, starts it in a process group of its own and collects its output
 * in short waits until it ends by itself or a stop, the size limit or the deadline ends it. After
 * a clean exit the output goes through AzureCliOutput::Parse, which gives a token with a UTC
 * expiry or nothing. Requests share only the options, which are not changed after construction.
 */
#include "Platform/Identity/AzureCliCredential.h"

#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/IdentityNames.h"
#include "Platform/Identity/OutsideText.h"
#include "Platform/Identity/TokenResponse.h"
#include "Platform/Types/DurationText.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

namespace Vantrel::Platform::Identity {
namespace {

using Clock = std::chrono::steady_clock;

// Standard error past this size is dropped and is no failure in itself, since it only serves to
// choose and fill the failure message.
constexpr qsizetype MaxErrorBytes = 64 * 1024;
// Also roughly how late a stop request or the deadline can be noticed while az is running.
constexpr int WaitSliceMs = 50;

// Ends az and everything it started: az is a script that runs Python
// without exec, so it leads a process group of its own (see GetToken).
void End(QProcess& process) {
    // A negative pid signals the whole group, whose id is the child's pid once setpgid(0, 0) has
    // run. The test for pid > 0 matters: processId() is 0 when nothing runs, and kill(0, ...)
    // would hit this program's own group.
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    // Waits so that the child is reaped before the QProcess is destroyed, but for five seconds at
    // most.
    process.waitForFinished(5000);
}

// Takes the first 19 characters as a clock time in localZone, checks the rest and drops it. With a
// zone two hours ahead of UTC, a time of 14:30:00.123456 becomes 12:30:00 UTC.
std::optional<QDateTime> ExpiresOnText(const nlohmann::json& object, const QTimeZone& localZone) {
    const auto found = object.find("expiresOn");
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    // 19 is the length of "yyyy-MM-dd HH:mm:ss"; the upper bound leaves up to 21 characters for
    // the point and the fraction.
    if (text.size() < 19 || text.size() > 40)
        return std::nullopt;
    const QString whole = QString::fromStdString(text);
    const QDateTime local = QDateTime::fromString(whole.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    const QString rest = whole.mid(19);
    if (!rest.isEmpty()) {
        // An optional fraction of a second.
        if (rest.front() != u'.' || rest.size() < 2)
            return std::nullopt;
        for (qsizetype i = 1; i < rest.size(); ++i) {
            // isDigit() also accepts digits of other scripts, so the code point is limited to
            // ASCII as well.
            if (!rest[i].isDigit() || rest[i].unicode() > 0x7F)
                return std::nullopt;
        }
    }
    // fromString gave a time in the system's zone, so only its date and clock time are taken over
    // and read anew in localZone.
    return QDateTime(local.date(), local.time(), localZone).toUTC();
}

// Returns nothing both when the member is absent and when it is unusable; Parse has to tell the
// two apart itself.
std::optional<QDateTime> ExpiresOnSeconds(const nlohmann::json& object) {
    const auto found = object.find("expires_on");
    if (found == object.end())
        return std::nullopt;
    // Up to the year 9999.
    const std::optional<qint64> seconds = OutsideText::Seconds(*found, 253402300799LL);
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

}  // namespace

namespace AzureCliOutput {

std::optional<AccessToken> Parse(const QByteArray& output, const QTimeZone& localZone) {
    if (output.size() > MaxBytes)
        return std::nullopt;
    // The final false turns parse exceptions off, so broken JSON comes back as a discarded value,
    // which the next test catches.
    const nlohmann::json parsed = nlohmann::json::parse(output.begin(), output.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto token = parsed.find("accessToken");
    if (token == parsed.end() || !token->is_string())
        return std::nullopt;
    const std::string& text = token->get_ref<const std::string&>();
    if (static_cast<qsizetype>(text.size()) > TokenResponseJson::MaxTokenLength)
        return std::nullopt;
    AccessToken result;
    result.Token = QString::fromStdString(text);
    if (!IsTokenText(result.Token))
        return std::nullopt;
    // "expires_on" is exact and needs no time zone; older versions of az
    // print only the local "expiresOn".
    std::optional<QDateTime> expiresOn = ExpiresOnSeconds(parsed);
    // An "expires_on" that is present but unreadable refuses the whole answer. Only its absence
    // leads on to the local text, so a bad exact value is never replaced by the less exact one.
    if (!expiresOn && parsed.contains("expires_on"))
        return std::nullopt;
    if (!expiresOn)
        expiresOn = ExpiresOnText(parsed, localZone);
    if (!expiresOn)
        return std::nullopt;
    result.ExpiresOn = *expiresOn;
    return result;
}

}  // namespace AzureCliOutput

// The check is called only for its exception. An empty tenant is allowed and later leaves
// "--tenant" out.
AzureCliCredential::AzureCliCredential(AzureCliCredentialOptions options) : options_(std::move(options)) {
    if (!options_.TenantId.isEmpty())
        CheckedTenantId(options_.TenantId);
}

// Each entry reaches az as one argument, with no quoting needed. The list has six entries without
// a tenant and eight with one.
QStringList AzureCliCredential::Arguments(const QString& scope, const QString& tenant) {
    QStringList arguments{QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--scope"),
                          scope};
    if (!tenant.isEmpty())
        arguments << QStringLiteral("--tenant") << tenant;
    arguments << QStringLiteral("--output") << QStringLiteral("json");
    return arguments;
}

AccessToken AzureCliCredential::GetToken(const TokenRequestContext& context, std::stop_token stop) {
    if (stop.stop_requested())
        throw OperationCanceledException();
    // IsCliScope also refuses a leading "-", so az cannot take the scope for an option.
    if (context.Scopes.size() != 1 || !IsCliScope(context.Scopes.front()))
        throw IdentityArgumentException(QStringLiteral(
            "The Azure CLI gives a token for exactly one scope, written with letters, digits and \":/._-\"."));
    const QString scope = context.Scopes.front();
    // A tenant of blanks counts as none. The request's tenant goes before the configured one and
    // is checked here; the constructor has already checked the other.
    const QString tenant =
        context.TenantId.trimmed().isEmpty() ? options_.TenantId : CheckedTenantId(context.TenantId.trimmed());

    const QString program = QStandardPaths::findExecutable(options_.Program);
    if (program.isEmpty())
        throw CredentialUnavailableException(QStringLiteral(
            "The Azure CLI (az) is not installed or not on the PATH. Install it and run az login, or sign in "
            "through the browser instead."));

    QProcess process;
    process.setProgram(program);
    process.setArguments(Arguments(scope, tenant));
    process.setWorkingDirectory(QDir::rootPath());
    // If az asks a question it reads end of file at once instead of waiting for input nobody can
    // give.
    process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, where only async-signal-safe calls such as setpgid
    // are allowed. End relies on the group made here.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10'000)) {
        End(process);
        throw CredentialUnavailableException(QStringLiteral("The Azure CLI (az) could not be started: ") +
                                             process.errorString() +
                                             QStringLiteral(". Check the installation, or sign in through the "
                                                            "browser instead."));
    }

    // The clock starts once az is running, so the wait for its start, up to ten seconds, is not
    // part of ProcessTimeout.
    const auto deadline = Clock::now() + options_.ProcessTimeout;
    QByteArray output;
    QByteArray error;
    for (;;) {
        // waitForFinished also returns false when the process had already ended, so the state is
        // asked too; otherwise the loop could run on to the deadline.
        const bool finished = process.waitForFinished(WaitSliceMs) || process.state() == QProcess::NotRunning;
        // Reading comes before the test for the end, so the last round still collects what az
        // printed just before it exited.
        output += process.readAllStandardOutput();
        error += process.readAllStandardError();
        if (error.size() > MaxErrorBytes)
            error.truncate(MaxErrorBytes);
        if (finished)
            break;
        if (stop.stop_requested()) {
            End(process);
            throw OperationCanceledException();
        }
        // Bounds memory while az is still printing. Output that passes the limit in the last round
        // is refused by Parse instead.
        if (output.size() > AzureCliOutput::MaxBytes) {
            End(process);
            throw AuthenticationFailedException(
                QStringLiteral("The Azure CLI printed far more than a token. Run az account get-access-token in a "
                               "terminal to see why."));
        }
        if (Clock::now() >= deadline) {
            End(process);
            const auto seconds = std::chrono::duration<double>(options_.ProcessTimeout).count();
            throw AuthenticationFailedException(
                QStringLiteral("The Azure CLI did not give a token within ") + DurationText::Seconds(seconds) +
                QStringLiteral(", so it was stopped. Run az account get-access-token in a terminal to see why."));
        }
    }

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = OutsideText::OneLine(QString::fromUtf8(error));
        // These phrases in az's error text mark a missing login, which gets its own exception type
        // so that callers can tell it from a failed run.
        if (error.contains("az login") || error.contains("az account set"))
            throw CredentialUnavailableException(
                QStringLiteral("The Azure CLI is not logged in. Run az login in a terminal, then try again."));
        throw AuthenticationFailedException(
            QStringLiteral("The Azure CLI could not give a token") +
            (said.isEmpty() ? QString() : QStringLiteral(" (") + said + u')') +
            QStringLiteral(". Run az account get-access-token in a terminal to see why."));
    }
    // A zero exit code is not enough; the answer must also parse. The default zone, the system's,
    // fits a local "expiresOn" because az ran on this machine.
    if (std::optional<AccessToken> token = AzureCliOutput::Parse(output))
        return *token;
    throw AuthenticationFailedException(
        QStringLiteral("The Azure CLI's answer could not be read. Update the Azure CLI, or run az account "
                       "get-access-token in a terminal to see why."));
}

}  // namespace Vantrel::Platform::Identity
