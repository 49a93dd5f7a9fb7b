#include "tests/support/app-server/ScrambleServer.h"

#include "Platform/Tds/Credential.h"
#include "Platform/Tds/SecureString.h"

#include <QTemporaryDir>

namespace Vantrel::Testing::Scramble {

namespace {

const QString Login = QStringLiteral("sa");
const QString Password = QStringLiteral("Secret-1");

}  // namespace

const CertificateFiles& LoopbackCertificates() {
    static QTemporaryDir dir;
    static const CertificateFiles files =
        MakeCaSignedCertificate(dir.filePath(QStringLiteral("ca")), QStringLiteral("localhost"));
    return files;
}

Peer::Reply UnknownStatement(const QString& sql) {
    return Peer::Reply().Error(50000, QStringLiteral("The test server does not know the statement: ") + sql);
}

Server::Server() {
    Peer::Options options;
    options.CertificateFile = LoopbackCertificates().CertificateFile;
    options.KeyFile = LoopbackCertificates().KeyFile;
    options.RequireEncryption = true;
    options.Logins = {{Login, Password}};
    options.ConnectionEnded = [this](int connection) { db_.End(connection); };
    peer_ = std::make_unique<Peer::Peer>(options, [this](const Peer::Request& r) { return Handle(r); });
    peer_->Start();
}

Server::~Server() { peer_->Stop(); }

void Server::Inject(Injector injector) {
    std::lock_guard lock(injectorMutex_);
    injector_ = std::move(injector);
    index_ = 0;
}

void Server::ClearLog() { peer_->ClearLog(); }

std::unique_ptr<Platform::Tds::SqlConnection> Server::Connect(const QString& settings) const {
    auto c = std::make_unique<Platform::Tds::SqlConnection>(
        QStringLiteral("Data Source=localhost,%1;Initial Catalog=Test;Application Name=Vantrel;Connect Timeout=30")
            .arg(peer_->Port()) +
        settings);
    auto secret = std::make_shared<Platform::Tds::SecureString>(Password);
    secret->MakeReadOnly();
    c->SetCredential(Platform::Tds::SqlCredential(Login, secret));
    c->SetCertificateAuthorityFile(LoopbackCertificates().CaFile);
    return c;
}

std::unique_ptr<Platform::Tds::SqlConnection> Server::Open(const QString& settings) const {
    auto c = Connect(settings);
    c->Open({});
    return c;
}

Peer::Reply Server::Abort(const QString& message, int number) {
    return Peer::Reply().Error(number, message).RollbackTransaction();
}

Peer::Reply Server::Handle(const Peer::Request& request) {
    {
        std::lock_guard lock(injectorMutex_);
        if (injector_) {
            if (std::optional<Peer::Reply> reply = injector_(request, index_++)) {
                db_.Apply(request.Connection, *reply);
                return *reply;
            }
        }
    }
    if (std::optional<Peer::Reply> reply = db_.Run(request))
        return *reply;
    return UnknownStatement(request.Sql);
}

}  // namespace Vantrel::Testing::Scramble
