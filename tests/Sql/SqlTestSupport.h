#pragma once
// Set-up shared by the SQL access suites: a loopback TDS peer with a
// certificate made for the suite, targets that reach it, and a readable form
// of long record texts for golden comparisons.

#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlConnection.h"
#include "Sql/SqlTarget.h"
#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

namespace Vantrel::Testing::Sql {

namespace Peer = Vantrel::Testing::TdsPeer;

inline const QString LoginName = QStringLiteral("sa");
inline const QString LoginPassword = QStringLiteral("Secret-1");

// A certificate for localhost made once per test program.
inline const CertificateFiles& SelfSigned() {
    static QTemporaryDir* dir = new QTemporaryDir();
    static const CertificateFiles files =
        MakeSelfSignedCertificate(dir->filePath(QStringLiteral("self")), QStringLiteral("localhost"));
    return files;
}

inline Peer::Options PeerOptions() {
    Peer::Options options;
    options.CertificateFile = SelfSigned().CertificateFile;
    options.KeyFile = SelfSigned().KeyFile;
    options.RequireEncryption = true;
    options.Logins = {{LoginName, LoginPassword}};
    options.Database = QStringLiteral("Sales");
    return options;
}

inline std::unique_ptr<Peer::Peer> StartPeer(Peer::Handler handler = {}, Peer::Options options = PeerOptions()) {
    auto peer = std::make_unique<Peer::Peer>(std::move(options), std::move(handler));
    peer->Start();
    return peer;
}

// The peer as a target that trusts its certificate.
inline Vantrel::Sql::SqlTarget Target(const Peer::Peer& peer, Vantrel::Sql::SqlSignIn signIn) {
    Vantrel::Sql::SqlTarget target;
    target.Server = QStringLiteral("localhost,%1").arg(peer.Port());
    target.Database = QStringLiteral("Sales");
    target.SignIn = signIn;
    target.TrustServerCertificate = true;
    if (signIn == Vantrel::Sql::SqlSignIn::SqlLogin)
        target.UserName = LoginName;
    return target;
}

// An open connection to the peer with the SQL login.
inline std::unique_ptr<Platform::Tds::SqlConnection> OpenConnection(const Peer::Peer& peer) {
    auto connection = std::make_unique<Platform::Tds::SqlConnection>(
        QStringLiteral("Data Source=localhost,%1;Initial Catalog=Sales;Trust Server Certificate=True")
            .arg(peer.Port()));
    auto password = std::make_shared<Platform::Tds::SecureString>(LoginPassword);
    password->MakeReadOnly();
    connection->SetCredential(Platform::Tds::SqlCredential(LoginName, password));
    connection->Open({});
    return connection;
}

// A record's text form with one member or list entry per line, indented by
// nesting, so that a golden file can be read and compared line by line.
inline QString Pretty(const QString& text) {
    QString out;
    int depth = 0;
    auto newline = [&] {
        out += u'\n';
        out += QString(depth * 2, u' ');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(u"[ ]")) {
            out += rest.left(3);
            i += 2;
        } else if (rest.startsWith(u"{ ") || rest.startsWith(u"[ ")) {
            out += rest[0];
            ++depth;
            newline();
            ++i;
        } else if ((rest.startsWith(u" }") || rest.startsWith(u" ]")) && depth > 0) {
            --depth;
            newline();
            out += rest[1];
            ++i;
        } else if (rest.startsWith(u", ") && depth > 0) {
            out += u',';
            newline();
            ++i;
        } else {
            out += rest[0];
        }
    }
    return out + u'\n';
}

// The top of the source tree.
inline QString SourceDir() { return QStringLiteral(VANTREL_SOURCE_DIR); }

// The text of a file in the source tree.
inline QString SourceFile(const QString& relativePath) {
    QFile file(SourceDir() + u'/' + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace Vantrel::Testing::Sql
