/*
 * Hands out Azure token credentials, either from the az login or from a browser sign-in whose
 * account is remembered in a record file. The file holds the record, while the tokens sit in the
 * cache named by settings_.TokenCacheName, and the record's HomeAccountId links the two. A browser
 * sign-in runs from CreateBrowserCredential through AuthenticateAndSave to SaveRecord; later calls
 * start from LoadRecord. SignIn and SignOut must therefore read the old record before they replace
 * or delete the file, or they could no longer tell whose tokens to remove.
 */
#include "Core/Identity/SignInService.h"

#include "Core/AtomicFile.h"
#include "Core/CHandle.h"
#include "Core/Diagnostics/DiagnosticCredential.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Platform/Identity/AzureCliCredential.h"
#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/TokenCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Vantrel::Core::Identity {
namespace {

namespace Id = Platform::Identity;

const QString Category = QStringLiteral("SignIn");

// The reason in the message is taken from errno, so nothing that may change errno should run
// between the failed call and this one.
[[noreturn]] void FileFailure(const char* doing, const QString& path) {
    throw VantrelException(QStringLiteral("The remembered sign-in could not be ") + QString::fromLatin1(doing) +
                           QStringLiteral(" (") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                           QString::fromLocal8Bit(std::strerror(errno)) +
                           QStringLiteral("). Check that the data folder can be used."));
}

// One write may take fewer bytes than offered, so the loop goes on from `written`: of 5000 bytes,
// a first step of 4096 leaves 904 to write from offset 4096.
void WriteAll(int fd, const QByteArray& bytes, const QString& path) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // A signal came before a byte was taken; nothing is counted and the same range is offered
        // again.
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            FileFailure("saved", path);
        written += step;
    }
}

}  // namespace

SignInService::SignInService(QString recordPath, bool allowPrompt, SignInSettings settings)
        : recordPath_(std::move(recordPath)), allowPrompt_(allowPrompt), settings_(std::move(settings)) {}

QString SignInService::SignInScope() const {
    QString endpoint = settings_.ResourceManagerEndpoint;
    while (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    return endpoint + QStringLiteral("/.default");
}

std::shared_ptr<TokenCredential> SignInService::GetCredential(bool useAzureCli, std::stop_token stop) {
    // The az branch neither reads the record file nor looks at allowPrompt_; the two sign-ins are
    // independent of each other.
    if (useAzureCli) {
        Id::AzureCliCredentialOptions options;
        options.ProcessTimeout = settings_.AzureCliTimeout;
        return std::make_shared<Diagnostics::DiagnosticCredential>(std::make_shared<Id::AzureCliCredential>(options),
                                                                   QStringLiteral("az login"));
    }
    const std::optional<Id::AuthenticationRecord> record = LoadRecord(stop);
    // LoadRecord gives nothing for a damaged record too, so that case also ends here when
    // prompting is off, and leads to a fresh sign-in when it is on.
    if (!record && !allowPrompt_) {
        Diagnostics::DiagnosticLog::Write(Category,
                                          QStringLiteral("No remembered browser sign-in, so sign in is needed."));
        throw SignInRequiredException();
    }
    const auto credential = CreateBrowserCredential(record);
    // With a record the credential is handed out without authenticating here. Without one the user
    // signs in now, so the record is on disk before the credential reaches the caller.
    if (!record)
        AuthenticateAndSave(*credential, stop);
    return std::make_shared<Diagnostics::DiagnosticCredential>(credential, QStringLiteral("the browser sign-in"));
}

SignInAccount SignInService::SignIn(std::stop_token stop) {
    // Must come before AuthenticateAndSave, which overwrites the file this is read from.
    const std::optional<Id::AuthenticationRecord> earlier = ReadableRecord(stop);
    // No record is passed, so the new sign-in is not tied to the account remembered before.
    const auto credential = CreateBrowserCredential(std::nullopt);
    Diagnostics::DiagnosticLog::Write(Category, QStringLiteral("Opening the browser to sign in."));
    // A failed sign-in throws from here, before the earlier account's tokens are touched.
    const Id::AuthenticationRecord record = AuthenticateAndSave(*credential, stop);
    // The account signed in before is forgotten with its record, as signing
    // out would: no token of it stays behind that nothing could remove.
    if (earlier && earlier->HomeAccountId != record.HomeAccountId)
        RemoveTokens(*earlier, QStringLiteral("Removing the earlier account's tokens"));
    const QString tenant = record.TenantId.trimmed().isEmpty() ? QStringLiteral("the home tenant")
                                                               : QStringLiteral("tenant ") + record.TenantId;
    Diagnostics::DiagnosticLog::Write(Category, QStringLiteral("Signed in, in ") + tenant + u'.');
    return ToAccount(record);
}

std::optional<SignInAccount> SignInService::GetAccount(std::stop_token stop) {
    const std::optional<Id::AuthenticationRecord> record = LoadRecord(stop);
    if (!record)
        return std::nullopt;
    return ToAccount(*record);
}

bool SignInService::SignOut() {
    // Read before the unlink, because the tokens are found by the record's HomeAccountId. An
    // unreadable record skips the token step, but its file is still deleted.
    const std::optional<Id::AuthenticationRecord> record = ReadableRecord({});
    // Signing out leaves no usable token of the account on the machine.
    if (record)
        RemoveTokens(*record, QStringLiteral("Removing the signed-out account's tokens"));
    if (::unlink(QFile::encodeName(recordPath_).constData()) == 0)
        return true;
    // No file means nobody was remembered: signing out twice is no error, the second call just
    // returns false.
    if (errno == ENOENT)
        return false;
    FileFailure("deleted", recordPath_);
}

std::optional<Id::AuthenticationRecord> SignInService::ReadableRecord(std::stop_token stop) const {
    // LoadRecord throws when the file exists but cannot be opened or read. Here that counts as no
    // record, so SignIn and SignOut can still go on to replace or delete the file.
    try {
        return LoadRecord(stop);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable record names no tokens
    }
}

void SignInService::RemoveTokens(const Id::AuthenticationRecord& record, const QString& what) const {
    if (record.HomeAccountId.isEmpty())
        return;
    try {
        Id::TokenCache(settings_.TokenCacheName).RemoveAccount(record.HomeAccountId);
    } catch (const std::exception& failure) {
        Diagnostics::DiagnosticLog::Error(Category, what, failure);
    }
}

std::shared_ptr<Id::InteractiveBrowserCredential> SignInService::CreateBrowserCredential(
    const std::optional<Id::AuthenticationRecord>& record) const {
    Id::InteractiveBrowserCredentialOptions options;
    options.AuthorityHost = settings_.AuthorityHost;
    options.ClientId = settings_.ClientId;
    options.Record = record;
    // With allowPrompt_ false the credential may not open the browser during a token request.
    // SignIn still can, since it calls Authenticate itself.
    options.DisableAutomaticAuthentication = !allowPrompt_;
    // Must be the same name that RemoveTokens uses, or signing out would search a different cache
    // from the one the tokens were put in.
    options.TokenCacheName = settings_.TokenCacheName;
    // The asterisk lets the credential ask for tokens in tenants other than the one signed in to.
    options.AdditionallyAllowedTenants = {QStringLiteral("*")};
    options.OpenUrl = settings_.OpenUrl;
    options.Client = settings_.Client;
    return std::make_shared<Id::InteractiveBrowserCredential>(std::move(options));
}

Id::AuthenticationRecord SignInService::AuthenticateAndSave(Id::InteractiveBrowserCredential& credential,
                                                            std::stop_token stop) const {
    Id::AuthenticationRecord record;
    try {
        record = credential.Authenticate(Id::TokenRequestContext{{SignInScope()}, QString()}, stop);
    } catch (const Id::AuthenticationFailedException&) {
        // A keyring failure arrives wrapped in an authentication failure. It is turned into the
        // exception whose text tells the user what to do; other failures pass on unchanged.
        if (IsSecureStoreFailure(std::current_exception()))
            throw SecureStoreUnavailableException();
        throw;
    }
    // Reached only after a successful sign-in, so a failed one leaves the earlier record file as
    // it was.
    SaveRecord(record, stop);
    return record;
}

bool SignInService::IsSecureStoreFailure(std::exception_ptr exception) {
    // Walks from the outermost exception inwards by rethrowing each one. An authentication failure
    // that nests a CachePersistenceException takes two rounds: the first moves on to the inner
    // exception, the second returns true.
    while (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const Id::CachePersistenceException&) {
            return true;
        } catch (const std::nested_exception& outer) {
            // nested_ptr is null when nothing was being handled as the exception was made; the
            // loop then ends and the answer is false.
            exception = outer.nested_ptr();
        } catch (...) {
            return false;
        }
    }
    return false;
}

std::optional<Id::AuthenticationRecord> SignInService::LoadRecord(std::stop_token stop) const {
    if (stop.stop_requested())
        throw OperationCanceledException();
    FileDescriptor file(::open(QFile::encodeName(recordPath_).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        // A missing file is the normal state before the first sign-in; other reasons, such as
        // denied permission, are raised.
        if (errno == ENOENT)
            return std::nullopt;
        FileFailure("read", recordPath_);
    }
    QByteArray bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FileFailure("read", recordPath_);
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // Checked after each chunk, so a huge file is given up with at most MaxRecordBytes + 8192
        // bytes in memory.
        if (bytes.size() > MaxRecordBytes)
            return std::nullopt;  // far too long to be a record: damaged
    }
    try {
        return Id::AuthenticationRecordJson::Deserialize(bytes);
    } catch (const Id::AuthenticationRecordFormatException&) {
        // Damaged content counts as no record, so the user can sign in again instead of being
        // stopped by an error.
        return std::nullopt;
    }
}

void SignInService::SaveRecord(const Id::AuthenticationRecord& record, std::stop_token stop) const {
    if (stop.stop_requested())
        throw OperationCanceledException();
    const QFileInfo target(recordPath_);
    // A bare file name has no folder to make; it is written in the current directory.
    if (recordPath_.contains(u'/') && !QDir().mkpath(target.absolutePath()))
        FileFailure("saved", target.absolutePath());
    // The temporary file sits beside the target, so the rename stays within one folder, and its
    // random part keeps two running processes from writing to the same file.
    const QString temporary = recordPath_ + u'.' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const std::optional<AtomicFile::Failure> failure = AtomicFile::Write(
        recordPath_, temporary,
        [&](int fd) {
            WriteAll(fd, Id::AuthenticationRecordJson::Serialize(record), temporary);
            return 0;
        },
        [&] {
            if (stop.stop_requested())
                throw OperationCanceledException();
        });
    if (failure) {
        // FileFailure reads errno, which may have changed since the failed step, so the saved
        // error number is put back first.
        errno = failure->error;
        FileFailure("saved", failure->step == AtomicFile::Failure::Step::Rename ? recordPath_ : temporary);
    }
}

SignInAccount SignInService::ToAccount(const Id::AuthenticationRecord& record) {
    // HomeAccountId is left out: it serves only to find the account's tokens in the cache.
    return SignInAccount{record.Username, record.TenantId};
}

}  // namespace Vantrel::Core::Identity
