#include "tests/support/app-server/AppServer.h"

#include "Platform/Tds/Credential.h"
#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/Schema/TableScript.h"
#include "tests/support/app-server/ScrambleServer.h"
#include "tests/support/catalog/CatalogFixture.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Vantrel::Testing::Scramble {

namespace {

using Platform::InvariantText::CompareIgnoreCase;

const QString Master = QStringLiteral("master");

// The statements of the SQL service and of the backup, as the application sends them.
const QString TestQuery = QStringLiteral(
    "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), "
    "CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()");
const QString DatabaseListQuery = QStringLiteral(
    "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', "
    "N'tempdb', N'model', N'msdb') ORDER BY name");
const QString BackupFolderQuery =
    QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));");
const QRegularExpression BackupStatement(
    QStringLiteral(R"(^BACKUP DATABASE \[((?:[^\]]|\]\])*)\] TO DISK = @file WITH COPY_ONLY, INIT, CHECKSUM;$)"));

Peer::Column Text(int length, const QString& name = {}) {
    Peer::Column c = Peer::ColumnOf(name, Peer::SqlType::NVarChar, length);
    return c;
}

Peer::Message Refusal(int32_t number, uint8_t severity, QString text) {
    Peer::Message m;
    m.Number = number;
    m.Class = severity;
    m.Text = std::move(text);
    return m;
}

}  // namespace

const QString AppServer::Login = QStringLiteral("veilwork");
const QString AppServer::Password = QStringLiteral("Peer-Password-7!");

AppServer::AppServer(std::vector<DatabaseSpec> databases, AppServerOptions options) : options_(std::move(options)) {
    if (options_.Logins.empty())
        options_.Logins = {{Login, Password}};
    databases_.push_back(Held{DatabaseSpec{Master, {}, {}}, std::make_unique<MemoryDatabase>()});
    for (DatabaseSpec& spec : databases) {
        if (Find(spec.Name))
            throw std::invalid_argument("the server holds the database " + spec.Name.toStdString() + " twice");
        auto data = std::make_unique<MemoryDatabase>();
        for (const TableSpec& table : spec.Tables)
            data->Put(table.Quoted(), table.Data());
        databases_.push_back(Held{std::move(spec), std::move(data)});
    }

    Peer::Options peer;
    peer.Port = options_.Port;
    peer.CertificateFile = LoopbackCertificates().CertificateFile;
    peer.KeyFile = LoopbackCertificates().KeyFile;
    peer.RequireEncryption = true;
    peer.Logins = options_.Logins;
    peer.Kerberos = options_.Kerberos;
    peer.FedAuth = options_.FedAuth;
    peer.ServerName = options_.Server.Name;
    peer.Admit = [this](const Peer::LoginRecord& login) { return Admit(login); };
    peer.ConnectionEnded = [this](int connection) { Ended(connection); };
    peer_ = std::make_unique<Peer::Peer>(peer, [this](const Peer::Request& request) { return Handle(request); });
    peer_->Start();
}

AppServer::~AppServer() { peer_->Stop(); }

uint16_t AppServer::Port() const { return peer_->Port(); }

QString AppServer::Address() const { return QStringLiteral("localhost,%1").arg(Port()); }

QString AppServer::CaFile() { return LoopbackCertificates().CaFile; }

Sql::SqlTarget AppServer::Target(const QString& database) const {
    return Sql::SqlTarget{Address(), database, Sql::SqlSignIn::SqlLogin, true, Login};
}

std::unique_ptr<Platform::Tds::SqlConnection> AppServer::Open(const QString& database) const {
    Platform::Tds::SqlConnectionStringBuilder settings;
    settings.DataSource = Address();
    settings.InitialCatalog = database;
    settings.Encrypt = true;
    settings.ApplicationName = QStringLiteral("Vantrel tests");
    settings.ConnectTimeout = 30;
    auto connection = std::make_unique<Platform::Tds::SqlConnection>(settings);
    auto secret = std::make_shared<Platform::Tds::SecureString>(options_.Logins.front().Password);
    secret->MakeReadOnly();
    connection->SetCredential(Platform::Tds::SqlCredential(options_.Logins.front().User, std::move(secret)));
    connection->SetCertificateAuthorityFile(CaFile());
    connection->Open({});
    return connection;
}

std::vector<QString> AppServer::DatabaseNames() const {
    std::vector<QString> names;
    for (const Held& held : databases_)
        names.push_back(held.Spec.Name);
    return names;
}

const AppServer::Held* AppServer::Find(const QString& database) const {
    for (const Held& held : databases_)
        if (CompareIgnoreCase(held.Spec.Name, database) == 0)
            return &held;
    return nullptr;
}

const AppServer::Held& AppServer::Get(const QString& database) const {
    if (const Held* held = Find(database))
        return *held;
    throw std::out_of_range("the test server holds no database " + database.toStdString());
}

MemoryDatabase& AppServer::Data(const QString& database) const { return *Get(database).Data; }

const DatabaseSpec& AppServer::Spec(const QString& database) const { return Get(database).Spec; }

std::vector<Row> AppServer::Rows(const QString& database, const QString& table) const {
    const Held& held = Get(database);
    for (const TableSpec& spec : held.Spec.Tables)
        if (CompareIgnoreCase(spec.FullName, table) == 0)
            return NullsAsDbNull(held.Data->CommittedTable(spec.Quoted()).value_or(Table{}).Sorted());
    throw std::out_of_range("the test database " + database.toStdString() + " has no table " + table.toStdString());
}

void AppServer::SetValue(const QString& database, const QString& table, size_t row, const QString& column,
                         const RowValue& value) {
    const Held& held = Get(database);
    for (const TableSpec& spec : held.Spec.Tables) {
        if (CompareIgnoreCase(spec.FullName, table) != 0)
            continue;
        Table data = held.Data->CommittedTable(spec.Quoted()).value_or(Table{});
        const int at = data.Find(column);
        if (at < 0)
            throw std::out_of_range("the table " + table.toStdString() + " has no column " + column.toStdString());
        data.Rows = data.Sorted();
        if (row >= data.Rows.size())
            throw std::out_of_range("the table " + table.toStdString() + " has no row " + std::to_string(row));
        Row& changed = data.Rows[row];
        if (changed.size() <= size_t(at))
            changed.resize(data.Columns.size());
        changed[size_t(at)] = value;
        held.Data->Put(spec.Quoted(), std::move(data));
        return;
    }
    throw std::out_of_range("the test database " + database.toStdString() + " has no table " + table.toStdString());
}

bool AppServer::InTransaction() const {
    return std::any_of(databases_.begin(), databases_.end(), [](const Held& h) { return h.Data->InTransaction(); });
}

bool AppServer::WaitForNoTransaction(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (const Held& held : databases_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!held.Data->WaitForNoTransaction(std::max(left, std::chrono::milliseconds(0))))
            return false;
    }
    return true;
}

std::vector<BackupRecord> AppServer::Backups() const {
    std::lock_guard lock(mu_);
    return backups_;
}

void AppServer::SetDelay(std::chrono::milliseconds everyRequest) {
    SetDelay(everyRequest.count() > 0 ? Delay([everyRequest](const Peer::Request&) { return everyRequest; }) : Delay());
}

void AppServer::SetDelay(Delay delay) {
    std::lock_guard lock(mu_);
    delay_ = std::move(delay);
}

void AppServer::Inject(Injector injector) {
    std::lock_guard lock(mu_);
    injector_ = std::move(injector);
    index_ = 0;
}

Peer::Reply AppServer::BackupFailure(const QString& file) {
    return Peer::Reply()
        .Error(3201,
               QStringLiteral("Cannot open backup device '%1'. Operating system error 5(Access is denied.).").arg(file))
        .Error(3013, QStringLiteral("BACKUP DATABASE is terminating abnormally."));
}

std::optional<Peer::Message> AppServer::Admit(const Peer::LoginRecord& login) {
    const QString asked = login.Database.isEmpty() ? Master : login.Database;
    const Held* held = Find(asked);
    if (!held)
        return Refusal(
            4060, 11,
            QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(asked));
    QString user;
    switch (login.Authentication) {
    case Peer::AuthenticationKind::SqlLogin:
        user = login.User;
        for (const Peer::SqlLogin& known : options_.Logins)
            if (CompareIgnoreCase(known.User, login.User) == 0)
                user = known.User;
        break;
    case Peer::AuthenticationKind::Integrated: user = login.Principal; break;
    case Peer::AuthenticationKind::AccessToken: user = QStringLiteral("user@example.test"); break;
    }
    std::lock_guard lock(mu_);
    sessions_[login.Connection] = Session{held->Spec.Name, user};
    return std::nullopt;
}

void AppServer::Ended(int connection) {
    std::optional<Session> session;
    {
        std::lock_guard lock(mu_);
        const auto it = sessions_.find(connection);
        if (it == sessions_.end())
            return;
        session = it->second;
        sessions_.erase(it);
    }
    Get(session->Database).Data->End(connection);
}

Peer::Reply AppServer::Handle(const Peer::Request& request) {
    Session session;
    Injector injector;
    Delay delay;
    int index = 0;
    {
        std::lock_guard lock(mu_);
        const auto it = sessions_.find(request.Connection);
        if (it == sessions_.end())
            return Peer::Reply().Error(50000, QStringLiteral("The test server has no session for this connection."));
        session = it->second;
        injector = injector_;
        index = index_++;
        delay = delay_;
    }
    // Called without the lock, so that they may ask the server anything.
    std::optional<Peer::Reply> injected = injector ? injector(request, index) : std::nullopt;
    const std::chrono::milliseconds wait = delay ? delay(request) : std::chrono::milliseconds(0);
    MemoryDatabase& data = Data(session.Database);
    Peer::Reply reply;
    if (injected) {
        data.Apply(request.Connection, *injected);
        reply = std::move(*injected);
    } else if (std::optional<Peer::Reply> answer = Service(request, session)) {
        reply = std::move(*answer);
    } else if (std::optional<Peer::Reply> ran = data.Run(request)) {
        reply = std::move(*ran);
    } else {
        reply = UnknownStatement(request.Sql);
    }
    if (wait.count() > 0)
        reply.Steps.insert(reply.Steps.begin(), Peer::DelayStep{wait});
    return reply;
}

std::optional<Peer::Reply> AppServer::Service(const Peer::Request& request, const Session& session) {
    if (request.Kind != Peer::RequestKind::Batch && request.Kind != Peer::RequestKind::Rpc)
        return std::nullopt;
    const QString& sql = request.Sql;
    if (sql == Sql::Schema::SchemaReader::ServerBatch())
        return CatalogFixture::ServerReply(TableCatalog::ServerSets(options_.Server));
    if (sql == Sql::Schema::SchemaReader::CatalogBatch()) {
        const Held& held = Get(session.Database);
        std::vector<int64_t> counts;
        for (const TableSpec& table : held.Spec.Tables)
            counts.push_back(int64_t(held.Data->CommittedTable(table.Quoted()).value_or(Table{}).Rows.size()));
        return CatalogFixture::CatalogReply(
            TableCatalog::CatalogSets(held.Spec.Name, held.Spec.Description, held.Spec.Tables, counts));
    }
    if (sql == TestQuery) {
        const Peer::ResultSet set{
            {Text(128), Text(128), Text(128), Text(128)},
            {{options_.Server.ProductVersion, options_.Server.Edition, session.User, session.Database}}};
        return Peer::Reply().Rows(set);
    }
    if (sql == DatabaseListQuery) {
        Peer::ResultSet set{{Text(128, QStringLiteral("name"))}, {}};
        std::vector<QString> names;
        for (const Held& held : databases_)
            if (held.Spec.Name != Master)
                names.push_back(held.Spec.Name);
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return CompareIgnoreCase(a, b) < 0; });
        for (const QString& name : names)
            set.Rows.push_back({name});
        return Peer::Reply().Rows(set);
    }
    if (sql == BackupFolderQuery) {
        const RowValue folder = options_.BackupFolder ? RowValue(*options_.BackupFolder) : RowValue(Platform::DbNull{});
        return Peer::Reply().Rows(Peer::ResultSet{{Text(4000)}, {{folder}}});
    }
    if (const QRegularExpressionMatch m = BackupStatement.match(sql); m.hasMatch()) {
        const QString database = m.captured(1).replace(QStringLiteral("]]"), QStringLiteral("]"));
        const RowValue* file = ParameterOf(request, QStringLiteral("@file"));
        if (!file || !std::holds_alternative<QString>(*file))
            return Peer::Reply().Error(137, QStringLiteral("Must declare the scalar variable \"@file\"."), 15);
        const Held* held = Find(database);
        if (!held)
            return Peer::Reply()
                .Error(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered "
                                           "correctly.")
                                .arg(database))
                .Error(3013, QStringLiteral("BACKUP DATABASE is terminating abnormally."));
        {
            std::lock_guard lock(mu_);
            backups_.push_back(BackupRecord{request.Connection, held->Spec.Name, std::get<QString>(*file)});
        }
        return Peer::Reply()
            .Info(QStringLiteral("Processed 432 pages for database '%1', file '%1' on file 1.").arg(held->Spec.Name),
                  4035)
            .Info(QStringLiteral("BACKUP DATABASE successfully processed 434 pages in 0.021 seconds (161.342 MB/sec)."),
                  3014);
    }
    return std::nullopt;
}

std::vector<Row> ReadRows(Platform::Tds::SqlConnection& connection, const TableSpec& table, std::stop_token stop) {
    QStringList order;
    for (const QString& column : table.Key)
        order << Sql::Schema::TableScript::Quote(column);
    if (order.isEmpty())
        for (const ColumnSpec& column : table.Columns)
            order << Sql::Schema::TableScript::Quote(column.Name);
    Platform::Tds::SqlCommand command(connection, QStringLiteral("SELECT * FROM ") + table.Quoted() +
                                                      QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) +
                                                      QLatin1Char(';'));
    std::unique_ptr<Platform::Tds::SqlDataReader> reader = command.ExecuteReader(stop);
    std::vector<Row> rows;
    while (reader->Read(stop)) {
        Row row;
        for (int i = 0; i < reader->FieldCount(); ++i)
            row.push_back(reader->GetValue(i));
        rows.push_back(std::move(row));
    }
    reader->Close(stop);
    return rows;
}

}  // namespace Vantrel::Testing::Scramble
