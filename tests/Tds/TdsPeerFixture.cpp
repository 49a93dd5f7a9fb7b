#include "tests/Tds/TdsPeerFixture.h"

#include "Platform/Tds/SqlCommand.h"

namespace Vantrel::Testing::Tds {

using namespace Platform;
using namespace Platform::Tds;

const QString PeerPassword = QStringLiteral("Secret-1");

Peer::Column Col(const char* name, Peer::SqlType type, int length, bool nullable) {
    return Peer::ColumnOf(QString::fromUtf8(name), type, length, nullable);
}

void TdsClient::SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    ca_ = new CertificateFiles(
        MakeCaSignedCertificate(dir_->filePath(QStringLiteral("ca")), QStringLiteral("localhost")));
    selfSigned_ = new CertificateFiles(
        MakeSelfSignedCertificate(dir_->filePath(QStringLiteral("self")), QStringLiteral("localhost")));
    other_ = new CertificateFiles(
        MakeCaSignedCertificate(dir_->filePath(QStringLiteral("other")), QStringLiteral("elsewhere.test")));
}

void TdsClient::TearDownTestSuite() {
    delete ca_;
    delete selfSigned_;
    delete other_;
    delete dir_;
}

Peer::Options TdsClient::PeerOptions(const CertificateFiles& certs) {
    Peer::Options o;
    o.CertificateFile = certs.CertificateFile;
    o.KeyFile = certs.KeyFile;
    o.RequireEncryption = true;
    o.Logins = {{QStringLiteral("sa"), PeerPassword}};
    return o;
}

Peer::Peer& TdsClient::StartPeer(Peer::Handler handler, std::optional<Peer::Options> options) {
    peers_.push_back(std::make_unique<Peer::Peer>(options ? *options : PeerOptions(*ca_), std::move(handler)));
    peers_.back()->Start();
    return *peers_.back();
}

QString TdsClient::Settings(uint16_t port, const QString& extra) {
    return QStringLiteral("Data Source=localhost,%1;Initial Catalog=master;Application Name=Vantrel;Connect Timeout=20")
               .arg(port) +
           extra;
}

std::unique_ptr<SqlConnection> TdsClient::Connection(uint16_t port, const QString& extra, const QString& password) {
    auto c = std::make_unique<SqlConnection>(Settings(port, extra));
    c->SetCredential(SqlCredential(QStringLiteral("sa"), Secret(password)));
    c->SetCertificateAuthorityFile(ca_->CaFile);
    return c;
}

std::unique_ptr<SqlConnection> TdsClient::Open(uint16_t port, const QString& extra) {
    auto c = Connection(port, extra);
    c->Open({});
    return c;
}

void TdsClient::ExpectUsable(SqlConnection& c, Peer::Peer& peer) {
    peer.SetHandler([](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = {Col("one", Peer::SqlType::Int)};
        rs.Rows = {{int32_t(1)}};
        return Peer::Reply().Rows(rs);
    });
    SqlCommand probe(c, QStringLiteral("SELECT 1"));
    EXPECT_EQ(std::get<int32_t>(probe.ExecuteScalar({})), 1);
}

Peer::Handler BulkPeer::Handler() const {
    auto cols = Columns;
    return [cols](const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::BulkLoad)
            return Peer::Reply().Count(int64_t(r.BulkRows.size()));
        if (r.Sql.startsWith(QLatin1String("SELECT TOP 0"))) {
            Peer::ResultSet rs;
            rs.Columns = cols;
            return Peer::Reply().Rows(rs);
        }
        return Peer::Reply();
    };
}

QByteArray Tokens(const ByteWriter& w) { return w.ToByteArray(); }

void WriteDoneToken(ByteWriter& w, uint8_t token, uint16_t status, uint16_t command, uint64_t rows) {
    w.U8(token);
    w.U16(status);
    w.U16(command);
    w.U64(rows);
}

void WriteLoginAck(ByteWriter& w, uint32_t tdsVersion) {
    ByteWriter body;
    body.U8(1);
    body.U32BE(tdsVersion);  // sent high byte first
    body.BVarChar(u"Microsoft SQL Server");
    for (uint8_t b : {16, 0, 3, 0xE8})
        body.U8(b);
    w.U8(0xAD);
    w.U16(uint16_t(body.Size()));
    w.Raw(body.Bytes().data(), body.Size());
}

void WriteEnvChange(ByteWriter& w, uint8_t type, QStringView newValue, QStringView oldValue) {
    ByteWriter body;
    body.U8(type);
    body.BVarChar(newValue);
    body.BVarChar(oldValue);
    w.U8(0xE3);
    w.U16(uint16_t(body.Size()));
    w.Raw(body.Bytes().data(), body.Size());
}

std::string Outcome::Describe() const {
    return Kind + (Failure.isEmpty() ? std::string() : ": " + Failure.toStdString()) +
           (Unusable ? " (connection unusable)" : "");
}

Outcome OutcomeOfCall(const std::function<void()>& run) {
    Outcome o;
    try {
        run();
    } catch (const VantrelException& e) {
        o.Failure = e.Message();
        o.Unusable = e.LeavesConnectionUnusable();
        o.Kind = "VantrelException";
        if (auto sql = dynamic_cast<const SqlException*>(&e)) {
            o.Sql = *sql;
            o.Kind = "SqlException";
        } else if (dynamic_cast<const SqlTimeoutException*>(&e)) {
            o.Kind = "SqlTimeoutException";
        } else if (dynamic_cast<const OperationCanceledException*>(&e)) {
            o.Kind = "OperationCanceledException";
        } else if (dynamic_cast<const TdsProtocolException*>(&e)) {
            o.Kind = "TdsProtocolException";
        } else if (dynamic_cast<const ValueOverflowException*>(&e)) {
            o.Kind = "ValueOverflowException";
        } else if (dynamic_cast<const TlsException*>(&e)) {
            o.Kind = "TlsException";
        } else if (dynamic_cast<const InvalidOperationException*>(&e)) {
            o.Kind = "InvalidOperationException";
        }
    } catch (const std::exception& e) {
        o.Kind = "std::exception";
        o.Failure = QString::fromUtf8(e.what());
    }
    return o;
}

}  // namespace Vantrel::Testing::Tds
