// The SQL service: connection settings, the three sign-ins against the
// loopback TDS peer, the refused-password path, its log lines, the
// connection test and both database lists.

#include "Sql/SqlService.h"

#include "Core/Resources/ResourceGraphService.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Platform/Tds/SqlErrors.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/AzureSql.h"
#include "Sql/SqlErrors.h"
#include "Sql/SqlFailures.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "tests/Sql/SqlFakes.h"
#include "tests/Sql/SqlTestSupport.h"
#include "tests/support/catalog/CatalogFixture.h"
#include "tests/support/fixtures/ResourceGraphRows.h"
#include "tests/support/https-peer/HttpsPeer.h"
#include "tests/support/kdc/KdcHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace Vantrel::Testing::Sql {
namespace {

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using Core::Diagnostics::DiagnosticLog;
using Vantrel::Sql::ArgumentException;
using Vantrel::Sql::InvalidOperationException;
using Vantrel::Sql::SqlPasswordRequiredException;
using Vantrel::Sql::SqlPasswords;
using Vantrel::Sql::SqlService;
using Vantrel::Sql::SqlSignIn;
using Vantrel::Sql::SqlTarget;

std::string S(const QString& text) { return text.toStdString(); }

// Each test writes the diagnostic log into a folder of its own and reads the "Sql" lines back.
class SqlServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiagnosticLog::TurnOff();
        log_ = DiagnosticLog::TurnOn(folder_.path());
        ASSERT_TRUE(log_);
        store_ = std::make_shared<MemorySecretStore>();
        passwords_ = std::make_shared<SqlPasswords>(store_);
    }
    void TearDown() override { DiagnosticLog::TurnOff(); }

    // The messages of the "Sql" lines written so far (continuation lines included).
    QStringList SqlLines() {
        DiagnosticLog::TurnOff();
        QFile file(*log_);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const qsizetype at = line.indexOf(u"Z [Sql] ");
            if (at >= 0)
                lines << line.mid(at + 8);
            else if (line.startsWith(u"  Inner: ") && !lines.isEmpty())
                lines.back() += u'\n' + line;
        }
        return lines;
    }

    SqlService Service(std::shared_ptr<Core::Identity::TokenCredential> credential = {}) {
        return SqlService(std::move(credential), passwords_);
    }

    QTemporaryDir folder_;
    std::optional<QString> log_;
    std::shared_ptr<MemorySecretStore> store_;
    std::shared_ptr<SqlPasswords> passwords_;
};

Peer::Options EntraPeer(const QString& resource, const QString& authority) {
    Peer::Options options = PeerOptions();
    options.FedAuth = Peer::FedAuthOptions{QStringLiteral("token-123"), authority, resource};
    return options;
}

// A port that accepts connections and never answers.
class SilentServer {
public:
    SilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(socket_, 4);
        socklen_t length = sizeof a;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

// ---- Connection settings

TEST(SqlServiceSettings, TargetsMapOntoTheClientsKeywords) {
    struct Case {
        SqlSignIn SignIn;
        bool Trust;
        const char* Expected;
    };
    const Case cases[] = {
        {SqlSignIn::Windows, false,
         "Data Source=srv\\SQL1;Initial Catalog=Sales DB;Encrypt=True;Trust Server Certificate=False;Integrated "
         "Security=True;Application Name=Vantrel;Connect Timeout=60"},
        {SqlSignIn::SqlLogin, true,
         "Data Source=srv\\SQL1;Initial Catalog=Sales DB;Encrypt=True;Trust Server Certificate=True;Integrated "
         "Security=False;Application Name=Vantrel;Connect Timeout=60"},
        {SqlSignIn::Entra, false,
         "Data Source=srv\\SQL1;Initial Catalog=Sales DB;Encrypt=True;Trust Server Certificate=False;Integrated "
         "Security=False;Application Name=Vantrel;Connect Timeout=60"},
    };
    for (const Case& c : cases) {
        const SqlTarget target{QStringLiteral("  srv\\SQL1 "), QStringLiteral(" Sales DB\t"), c.SignIn, c.Trust,
                               QStringLiteral("sa")};
        EXPECT_EQ(S(SqlService::BuildConnectionString(target).ToString()), c.Expected);
        EXPECT_EQ(SqlService::BuildConnectionString(target).UserId, u"");
    }
}

TEST(SqlServiceSettings, BlankNamesAreRefusedBeforeAnyConnection) {
    struct Case {
        SqlTarget Target;
        const char* Param;
    };
    const Case cases[] = {
        {{QStringLiteral(" "), QStringLiteral("Sales"), SqlSignIn::Windows, false, {}}, "Target.Server"},
        {{QStringLiteral("srv"), QString(), SqlSignIn::Windows, false, {}}, "Target.Database"},
        {{QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false, QStringLiteral(" ")}, "Target"},
        {{QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false, std::nullopt}, "Target"},
    };
    auto passwords = std::make_shared<SqlPasswords>(std::make_shared<MemorySecretStore>());
    SqlService service({}, passwords);
    for (const Case& c : cases) {
        try {
            service.Open(c.Target, {});
            ADD_FAILURE() << "opened";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(S(e.ParamName()), c.Param);
        }
    }
}

TEST(SqlServiceSettings, DescribeNamesDatabaseServerAndSignInAsStored) {
    EXPECT_EQ(SqlService::Describe({QStringLiteral(" srv "), QStringLiteral("Sales "), SqlSignIn::Windows, true, {}}),
              u"Sales  on  srv  with Windows sign-in, trusting its certificate");
    EXPECT_EQ(SqlService::Describe({QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::Entra, false, {}}),
              u"Sales on srv with Entra");
    EXPECT_EQ(SqlService::Describe(
                  {QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false, QStringLiteral("sa")}),
              u"Sales on srv with a SQL login");
}

TEST(SqlServiceSettings, TenantComesFromTheAuthoritysFirstPathSegment) {
    struct Case {
        const char* Authority;
        std::optional<QString> Tenant;
    };
    const Case cases[] = {
        {"https://login.microsoftonline.com/72f988bf-86f1-41af-91ab-2d7cd011db47/",
         QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47")},
        {"https://login.windows.net/contoso.onmicrosoft.com", QStringLiteral("contoso.onmicrosoft.com")},
        {"https://login.microsoftonline.com/tenant/oauth2/v2.0", QStringLiteral("tenant")},
        {"https://login.microsoftonline.com/Organizations/", std::nullopt},
        {"https://login.microsoftonline.com/common", std::nullopt},
        {"https://login.microsoftonline.com/", std::nullopt},
        {"/tenant/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlService::TenantFromAuthority(QString::fromUtf8(c.Authority)), c.Tenant) << c.Authority;
}

// ---- Entra ID tokens

TEST(SqlServiceTokens, AskForTheResourcesDefaultScopeInTheAuthoritysTenant) {
    FakeCredential credential;
    for (const char* resource : {"https://database.windows.net/", "https://database.windows.net"}) {
        const auto token = SqlService::GetAccessToken(credential, QString::fromUtf8(resource),
                                                      QStringLiteral("https://login.windows.net/tenant-1"), {});
        EXPECT_EQ(token.Token, u"token-123");
    }
    const auto requests = credential.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.Scopes, QStringList{QStringLiteral("https://database.windows.net/.default")});
        EXPECT_EQ(request.TenantId, u"tenant-1");
    }
    SqlService::GetAccessToken(credential, QStringLiteral("https://database.usgovcloudapi.net/"),
                               QStringLiteral("https://login.microsoftonline.us/common"), {});
    EXPECT_EQ(credential.Requests().back().TenantId, u"");
}

TEST(SqlServiceTokens, NoTokenForAnythingButAzureSqlFromEntraId) {
    struct Case {
        const char* Resource;
        const char* Authority;
    };
    const Case cases[] = {
        {"https://management.azure.com/", "https://login.microsoftonline.com/tenant"},
        {"https://graph.microsoft.com", "https://login.microsoftonline.com/tenant"},
        {"https://database.windows.net.attacker.example/", "https://login.microsoftonline.com/tenant"},
        {"http://database.windows.net/", "https://login.microsoftonline.com/tenant"},
        {"https://database.windows.net:8443/", "https://login.microsoftonline.com/tenant"},
        {"https://database.windows.net/other/", "https://login.microsoftonline.com/tenant"},
        {"https://user@database.windows.net/", "https://login.microsoftonline.com/tenant"},
        {"", "https://login.microsoftonline.com/tenant"},
        {"https://database.windows.net/", "https://login.attacker.example/tenant"},
        {"https://database.windows.net/", "http://login.microsoftonline.com/tenant"},
        {"https://database.windows.net/", "https://login.microsoftonline.com.attacker.example/tenant"},
        {"https://database.windows.net/", ""},
    };
    FakeCredential credential;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Resource) + " from " + c.Authority);
        try {
            SqlService::GetAccessToken(credential, QString::fromUtf8(c.Resource), QString::fromUtf8(c.Authority), {});
            ADD_FAILURE() << "a token was asked for";
        } catch (const VantrelException& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Resource))) << S(e.Message());
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Authority))) << S(e.Message());
        }
    }
    EXPECT_TRUE(credential.Requests().empty());
}

TEST(SqlServiceTokens, TheScopeNamesTheKnownResourceWhateverTheServersSpelling) {
    // Spellings a server may send that still parse as Azure SQL: a token is
    // asked for Azure SQL itself or not at all, never for the server's text.
    const char* const resources[] = {
        "HTTPS://DATABASE.WINDOWS.NET/",         "https://database.windows.net:443/", "https://@database.windows.net/",
        "https://ｄａｔａｂａｓｅ.windows.net/",  // full-width letters
        "https://databaſe.windows.net",           // long s
        "https://DATABASE.usgovcloudapi.net",
    };
    FakeCredential credential;
    for (const char* resource : resources) {
        SCOPED_TRACE(resource);
        try {
            SqlService::GetAccessToken(credential, QString::fromUtf8(resource),
                                       QStringLiteral("https://login.microsoftonline.com/tenant"), {});
        } catch (const VantrelException&) {
            continue;  // refused: no token asked for
        }
        const QStringList scopes = credential.Requests().back().Scopes;
        EXPECT_TRUE(scopes == QStringList{QStringLiteral("https://database.windows.net/.default")} ||
                    scopes == QStringList{QStringLiteral("https://database.usgovcloudapi.net/.default")})
            << S(scopes.join(u' '));
    }
}

// ---- Opening with each sign-in

TEST_F(SqlServiceTest, SqlLoginUsesThePasswordFromTheCacheAndLogsTheOpening) {
    auto peer = StartPeer();
    const SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    auto connection = Service().Open(target, {});
    EXPECT_TRUE(connection->IsOpen());
    const auto logins = peer->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_EQ(logins[0].Authentication, Peer::AuthenticationKind::SqlLogin);
    EXPECT_EQ(logins[0].User, LoginName);
    EXPECT_EQ(logins[0].Database, u"Sales");
    EXPECT_EQ(logins[0].ApplicationName, u"Vantrel");
    EXPECT_TRUE(logins[0].Encrypted);

    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), testing::MatchesRegex("Opened Sales on localhost,[0-9]+ with a SQL login, trusting its "
                                                   "certificate in [0-9]+ ms, SQL Server [0-9.]+"));
    EXPECT_FALSE(lines[0].contains(LoginPassword));
    EXPECT_FALSE(lines[0].contains(LoginName));
}

TEST_F(SqlServiceTest, SqlLoginWithoutAPasswordAsksForOneBeforeConnecting) {
    auto peer = StartPeer();
    const SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    try {
        Service().Open(target, {});
        FAIL() << "opened";
    } catch (const SqlPasswordRequiredException& e) {
        EXPECT_FALSE(e.Refused());
        EXPECT_EQ(e.Server(), target.Server);
        EXPECT_EQ(e.UserName(), LoginName);
        EXPECT_EQ(e.Message(), u"Enter the password for sa on "_s + target.Server + u"."_s);
        EXPECT_FALSE(e.nested_ptr());
    }
    EXPECT_EQ(peer->Connections(), 0);
    EXPECT_TRUE(SqlLines().isEmpty());
}

TEST_F(SqlServiceTest, ARefusedPasswordIsForgottenAndAskedForAgain) {
    auto peer = StartPeer();
    SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    target.Server = u' ' + target.Server + u' ';
    target.UserName = QStringLiteral(" SA ");
    passwords_->Set(target.Server, *target.UserName, QStringLiteral("wrong"), true);
    ASSERT_EQ(store_->Secrets().size(), 1u);
    try {
        Service().Open(target, {});
        FAIL() << "opened";
    } catch (const SqlPasswordRequiredException& e) {
        EXPECT_TRUE(e.Refused());
        EXPECT_EQ(e.Server(), target.Server.trimmed());
        EXPECT_EQ(e.UserName(), u"SA");
        EXPECT_EQ(e.Message(),
                  u"SQL Server refused the password for SA on "_s + target.Server.trimmed() + u". Enter it again."_s);
        try {
            e.rethrow_nested();
        } catch (const Platform::Tds::SqlException& inner) {
            EXPECT_EQ(inner.Number(), 18456);
        }
    }
    EXPECT_FALSE(passwords_->Get(target.Server, *target.UserName));
    EXPECT_TRUE(store_->Secrets().empty());
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"Opening Sales on "_s + target.Server + u" with a SQL login"_s));
    EXPECT_TRUE(lines[0].endsWith(u": SQL Server refused the login's password (18456)"));
}

TEST_F(SqlServiceTest, EntraAsksForATokenForTheServersResourceInItsTenant) {
    auto peer = StartPeer({}, EntraPeer(QStringLiteral("https://database.windows.net/"),
                                        QStringLiteral("https://login.microsoftonline.com/tenant-7/")));
    auto credential = std::make_shared<FakeCredential>();
    auto connection = Service(credential).Open(Target(*peer, SqlSignIn::Entra), {});
    EXPECT_TRUE(connection->IsOpen());
    const auto requests = credential->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Scopes, QStringList{QStringLiteral("https://database.windows.net/.default")});
    EXPECT_EQ(requests[0].TenantId, u"tenant-7");
    const auto logins = peer->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Authentication, Peer::AuthenticationKind::AccessToken);
    EXPECT_TRUE(logins[0].Accepted);
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u" with Entra, trusting its certificate in "));
    EXPECT_FALSE(lines[0].contains(u"token-123"));
}

TEST_F(SqlServiceTest, EntraRefusesAServerThatAsksForAnotherResource) {
    struct Case {
        const char* Resource;
        const char* Authority;
    };
    const Case cases[] = {
        {"https://management.azure.com/", "https://login.microsoftonline.com/tenant-7/"},
        {"https://database.windows.net/", "https://login.example.test/tenant-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Resource);
        auto peer = StartPeer({}, EntraPeer(QString::fromUtf8(c.Resource), QString::fromUtf8(c.Authority)));
        auto credential = std::make_shared<FakeCredential>();
        try {
            Service(credential).Open(Target(*peer, SqlSignIn::Entra), {});
            ADD_FAILURE() << "opened";
        } catch (const VantrelException& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Resource)));
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Authority)));
        }
        EXPECT_TRUE(credential->Requests().empty());
        for (const auto& login : peer->Logins())
            EXPECT_FALSE(login.Accepted);
    }
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_THAT(S(lines[0]), testing::StartsWith("Opening Sales on localhost,"));
    EXPECT_TRUE(lines[0].contains(u" with Entra, trusting its certificate after "));
    EXPECT_TRUE(lines[0].contains(u" ms failed: "));
}

TEST_F(SqlServiceTest, EntraWithoutASignedInAccountFailsBeforeConnecting) {
    auto peer = StartPeer();
    try {
        Service().Open(Target(*peer, SqlSignIn::Entra), {});
        FAIL() << "opened";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), u"Sign in to Vantrel first. Entra sign-in to SQL and listing Azure databases need it.");
    }
    EXPECT_EQ(peer->Connections(), 0);
    EXPECT_TRUE(SqlLines().isEmpty());
}

TEST_F(SqlServiceTest, ALoginFailureOfAnotherSignInForgetsNothing) {
    Peer::Options options = EntraPeer(QStringLiteral("https://database.windows.net/"),
                                      QStringLiteral("https://login.microsoftonline.com/tenant-7"));
    options.FedAuth->ExpectedToken = QStringLiteral("another-token");
    auto peer = StartPeer({}, options);
    const SqlTarget target = Target(*peer, SqlSignIn::Entra);
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    try {
        Service(std::make_shared<FakeCredential>()).Open(target, {});
        FAIL() << "opened";
    } catch (const Platform::Tds::SqlException& e) {
        EXPECT_EQ(e.Number(), 18456);
    }
    EXPECT_EQ(passwords_->Get(target.Server, LoginName), LoginPassword);
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u" ms failed: "));
}

TEST_F(SqlServiceTest, WindowsSignInUsesKerberosFromTheTestRealm) {
    QString why;
    if (!KdcHarness::Available(&why))
        GTEST_SKIP() << S(why);
    KdcHarness kdc;
    kdc.Start();
    Peer::Options options = PeerOptions();
    options.Kerberos = Peer::KerberosOptions{kdc.KeytabPath(), {}};
    auto peer = StartPeer({}, options);
    kdc.AddServicePrincipal(QStringLiteral("localhost"), peer->Port());
    kdc.Kinit();
    auto connection = Service().Open(Target(*peer, SqlSignIn::Windows), {});
    EXPECT_TRUE(connection->IsOpen());
    const auto logins = peer->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Authentication, Peer::AuthenticationKind::Integrated);
    EXPECT_EQ(logins[0].Principal, kdc.UserPrincipal());
    EXPECT_TRUE(SqlLines().value(0).contains(u" with Windows sign-in, trusting its certificate in "));
}

TEST_F(SqlServiceTest, CancellingAnOpeningIsLoggedAndPassedOn) {
    SilentServer silent;
    SqlTarget target{QStringLiteral("localhost,%1").arg(silent.Port()), QStringLiteral("Sales"), SqlSignIn::SqlLogin,
                     true, LoginName};
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    std::stop_source stop;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    EXPECT_THROW(Service().Open(target, stop.get_token()), OperationCanceledException);
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), testing::ContainsRegex("^Opening Sales on localhost,[0-9]+ with a SQL login, trusting its "
                                                    "certificate after [0-9]+ ms failed: "));
}

TEST_F(SqlServiceTest, ASelfSignedCertificateWithoutTrustIsACertificateProblem) {
    auto peer = StartPeer();
    SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    target.TrustServerCertificate = false;
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    try {
        Service().Test(target, {});
        FAIL() << "opened";
    } catch (const std::exception& e) {
        EXPECT_TRUE(Vantrel::Sql::SqlErrors::IsCertificateProblem(e));
        EXPECT_TRUE(Vantrel::Sql::SqlErrors::IsCertificateProblem(std::current_exception()));
    }
    EXPECT_TRUE(peer->Logins().empty());
}

TEST(SqlErrorsTest, CertificateProblemsAreFoundThroughTheWholeChain) {
    using Vantrel::Sql::SqlErrors::IsCertificateProblem;
    EXPECT_TRUE(IsCertificateProblem(Platform::Tds::TlsException(QStringLiteral("The handshake failed."))));
    EXPECT_FALSE(IsCertificateProblem(Platform::Tds::TdsException(QStringLiteral("The handshake failed."))));
    EXPECT_FALSE(IsCertificateProblem(Platform::Tds::SqlException({{18456, 1, 14, QStringLiteral("Login failed.")}})));
    EXPECT_FALSE(IsCertificateProblem(std::exception_ptr()));
    std::exception_ptr nested;
    try {
        try {
            throw std::runtime_error("The remote CERTIFICATE is invalid.");
        } catch (...) {
            throw SqlPasswordRequiredException(QStringLiteral("srv"), QStringLiteral("sa"), true,
                                               std::current_exception());
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_TRUE(IsCertificateProblem(nested));
}

// ---- Connection test and database lists

TEST_F(SqlServiceTest, TheConnectionTestReportsWhoIsConnectedToWhat) {
    const QString query = QStringLiteral(
        "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') AS "
        "nvarchar(128)), SUSER_SNAME(), DB_NAME()");
    for (bool nulls : {false, true}) {
        SCOPED_TRACE(nulls ? "NULLs" : "values");
        auto peer = StartPeer([&](const Peer::Request& request) {
            EXPECT_EQ(request.Sql, query);
            Peer::Column text;
            text.Type = Peer::SqlType::NVarChar;
            text.Length = 128;
            Peer::ResultSet row{{text, text, text, text}, {}};
            if (nulls)
                row.Rows.push_back({Platform::DbNull{}, Platform::DbNull{}, Platform::DbNull{}, Platform::DbNull{}});
            else
                row.Rows.push_back({QStringLiteral("16.0.4135.4"), QStringLiteral("Developer Edition (64-bit)"),
                                    QStringLiteral("sa"), QStringLiteral("Sales")});
            return Peer::Reply().Rows(row);
        });
        SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
        target.Database = QStringLiteral("sales ");
        passwords_->Set(target.Server, LoginName, LoginPassword, false);
        const auto report = Service().Test(target, {});
        if (nulls)
            EXPECT_EQ(report, (Vantrel::Sql::SqlConnectionReport{target.Server, QStringLiteral("sales "), {}, {}, {}}));
        else
            EXPECT_EQ(report, (Vantrel::Sql::SqlConnectionReport{target.Server, QStringLiteral("Sales"),
                                                                 QStringLiteral("sa"), QStringLiteral("16.0.4135.4"),
                                                                 QStringLiteral("Developer Edition (64-bit)")}));
    }
}

TEST_F(SqlServiceTest, ServerDatabasesAreListedFromMasterWithTheSameSignIn) {
    auto peer = StartPeer([](const Peer::Request&) {
        Peer::Column name;
        name.Type = Peer::SqlType::NVarChar;
        name.Length = 128;
        return Peer::Reply().Rows({{name}, {{QStringLiteral("Archive")}, {QStringLiteral("Sales")}}});
    });
    const SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    const auto names = Service().GetServerDatabases(target, {});
    EXPECT_EQ(names.Items(), (std::vector<QString>{QStringLiteral("Archive"), QStringLiteral("Sales")}));
    ASSERT_EQ(peer->Logins().size(), 1u);
    EXPECT_EQ(peer->Logins()[0].Database, u"master");
    ASSERT_EQ(peer->Requests().size(), 1u);
    EXPECT_EQ(peer->Requests()[0].Sql,
              u"SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', "
              u"N'tempdb', N'model', N'msdb') ORDER BY name");
    EXPECT_TRUE(SqlLines().value(0).startsWith(u"Opened master on "));
}

TEST_F(SqlServiceTest, ReadSchemaOpensReadsAndClosesTheConnection) {
    auto peer = StartPeer(CatalogFixture::Handler(CatalogFixture::SalesServer(), CatalogFixture::SalesCatalog()));
    const SqlTarget target = Target(*peer, SqlSignIn::SqlLogin);
    passwords_->Set(target.Server, LoginName, LoginPassword, false);
    const auto schema = Service().ReadSchema(target, {});
    EXPECT_EQ(schema.Server, target.Server);
    EXPECT_EQ(schema.Tables.size(), 11u);
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(peer->Requests().size(), 2u);
}

nlohmann::ordered_json Row(const char* id, const char* name, const char* serverName, const char* serverHost) {
    return Testing::ResourceGraphRow(id, name, serverName, serverHost);
}

TEST_F(SqlServiceTest, AzureDatabasesComeFromResourceGraph) {
    const char* const id1 =
        "/subscriptions/sub-1/resourceGroups/rg-data/providers/Microsoft.Sql/servers/sql-one/"
        "databases/Sales";
    const char* const id2 =
        "/subscriptions/sub-1/resourceGroups/rg-data/providers/Microsoft.Sql/SERVERS/sql-two/"
        "databases/Hr";
    auto hidden = Row(id2, "Hr", nullptr, nullptr);
    hidden["serviceObjective"] = nullptr;
    std::vector<nlohmann::ordered_json> rows = {
        Row(id1, "Sales", "sql-one", "sql-one.database.windows.net"),
        hidden,
        Row("/subscriptions/sub-1/resourceGroups/rg/providers/Microsoft.Sql/managedInstances/mi/databases/X", "X",
            nullptr, nullptr),
    };
    auto graph = std::make_shared<FakeResourceGraph>(rows);
    auto credential = std::make_shared<FakeCredential>();
    int made = 0;
    SqlService service(credential, passwords_, [&](std::shared_ptr<Core::Identity::TokenCredential> given) {
        EXPECT_EQ(given, credential);
        ++made;
        return graph;
    });
    const auto databases = service.GetAzureDatabases(QStringLiteral("tenant-7"), {});
    ASSERT_EQ(databases.size(), 2u);
    EXPECT_EQ(databases[0],
              (Vantrel::Sql::SqlDatabaseInfo{
                  QStringLiteral("sql-one.database.windows.net"), QStringLiteral("sql-one"), QStringLiteral("Sales"),
                  QStringLiteral("westeurope"), QStringLiteral("rg-data"), QStringLiteral("sub-1"),
                  QStringLiteral("Data"), QStringLiteral("tenant-7"), QStringLiteral("S0"), QString::fromUtf8(id1)}));
    EXPECT_EQ(databases[1].Server, u"sql-two.database.windows.net");
    EXPECT_EQ(databases[1].ServerName, u"sql-two");
    EXPECT_EQ(databases[1].ServiceObjective, u"");

    service.GetAzureDatabases(std::nullopt, {});
    EXPECT_EQ(made, 1);
    ASSERT_EQ(graph->Tenants.size(), 2u);
    EXPECT_EQ(graph->Tenants[0], QStringLiteral("tenant-7"));
    EXPECT_EQ(graph->Tenants[1], std::nullopt);
    EXPECT_EQ(graph->Queries[0],
              u"resources\n"
              u"| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\"\n"
              u"| extend serverId = tolower(tostring(split(id, \"/databases/\")[0]))\n"
              u"| join kind=leftouter (resources | where type =~ \"microsoft.sql/servers\" | project serverId = "
              u"tolower(id), serverName = name, serverHost = tostring(properties.fullyQualifiedDomainName)) on "
              u"serverId\n"
              u"| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" | "
              u"project subscriptionId, subscriptionName = name) on subscriptionId\n"
              u"| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, "
              u"subscriptionName, tenantId, serviceObjective = tostring(properties.currentServiceObjectiveName)\n"
              u"| order by serverName asc, name asc");
}

TEST_F(SqlServiceTest, AzureDatabasesAreListedThroughALoopbackResourceGraph) {
    nlohmann::ordered_json page = {{"totalRecords", 2}, {"count", 2}, {"$skipToken", nullptr}};
    page["data"] = {Row("/subscriptions/sub-1/resourceGroups/rg/providers/Microsoft.Sql/servers/one/databases/Sales",
                        "Sales", "one", "one.database.windows.net"),
                    Row("/subscriptions/sub-1/resourceGroups/rg/providers/Microsoft.Sql/servers/two/databases/Hr", "Hr",
                        nullptr, nullptr)};
    Testing::HttpsPeer graph([&](const Testing::HttpsRequest&) {
        return Testing::HttpsResponse::Json(200, QByteArray::fromStdString(page.dump()));
    });
    graph.TrustInThisProcess();
    auto credential = std::make_shared<FakeCredential>();
    SqlService service(credential, passwords_, [&](std::shared_ptr<Core::Identity::TokenCredential> given) {
        return std::make_shared<Core::Resources::ResourceGraphService>(std::move(given), graph.Origin());
    });
    const auto databases = service.GetAzureDatabases(QStringLiteral("tenant-7"), {});
    ASSERT_EQ(databases.size(), 2u);
    EXPECT_EQ(databases[0].Server, u"one.database.windows.net");
    EXPECT_EQ(databases[1].Server, u"two.database.windows.net");
    EXPECT_EQ(databases[1].Database, u"Hr");
    const auto requests = graph.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto body = nlohmann::json::parse(requests[0].Body.toStdString());
    EXPECT_EQ(QString::fromStdString(body["query"].get<std::string>()), SqlService::AzureDatabasesQuery());
    ASSERT_EQ(credential->Requests().size(), 1u);
    EXPECT_EQ(credential->Requests()[0].TenantId, u"tenant-7");
}

TEST_F(SqlServiceTest, AzureListingNeedsASignInAndRowsThatAreObjects) {
    bool made = false;
    SqlService signedOut({}, passwords_, [&](auto) {
        made = true;
        return std::make_shared<FakeResourceGraph>(std::vector<nlohmann::ordered_json>{});
    });
    EXPECT_THROW(signedOut.GetAzureDatabases(std::nullopt, {}), InvalidOperationException);
    EXPECT_FALSE(made);

    auto graph = std::make_shared<FakeResourceGraph>(std::vector<nlohmann::ordered_json>{nlohmann::ordered_json(42)});
    SqlService service(std::make_shared<FakeCredential>(), passwords_, [&](auto) { return graph; });
    EXPECT_THROW(service.GetAzureDatabases(std::nullopt, {}), InvalidOperationException);
}

TEST(SqlServiceAzure, AzureSqlServerNamesOfEveryCloudAreKnownHoweverTyped) {
    const struct {
        const char* Name;
        bool Azure;
    } cases[] = {
        {"sql-one.database.windows.net", true},
        {"  SQL-ONE.Database.Windows.NET ", true},
        {"tcp:sql-one.database.windows.net,1433", true},
        {"TCP:sql-one.database.windows.net", true},
        {"sql-one.database.usgovcloudapi.net", true},
        {"sql-one.database.chinacloudapi.cn", true},
        {"sql-one.database.cloudapi.de", true},
        {"sql-one.database.windows.net.example.com", false},
        {"database.windows.net", false},  // no server name before the suffix's dot
        {"sqlhost", false},
        {"sqlhost\\instance", false},
        {"sqlhost,1433", false},
        {"tcp:", false},
        {"", false},
        {"   ", false},
        {",sql-one.database.windows.net", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vantrel::Sql::AzureSql::IsServer(QString::fromUtf8(c.Name)), c.Azure) << c.Name;
}

TEST(SqlServiceAzure, ResourceIdsAndRowTextsAreReadForgivingly) {
    EXPECT_EQ(SqlService::ServerNameFromId(QStringLiteral("/subscriptions/s/resourceGroups/g/providers/"
                                                          "Microsoft.Sql/Servers/srv-1/databases/db")),
              u"srv-1");
    EXPECT_EQ(SqlService::ServerNameFromId(QStringLiteral("/x/servers/srv-2")), u"srv-2");
    EXPECT_EQ(SqlService::ServerNameFromId(QStringLiteral("/subscriptions/s/databases/db")), u"");
    const nlohmann::ordered_json row = {{"a", "text"}, {"b", 5}, {"c", nullptr}, {"d", {1}}, {"e", {{"x", 1}}}};
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("a")), u"text");
    for (const char* member : {"b", "c", "d", "e", "missing"})
        EXPECT_EQ(SqlService::GetText(row, QString::fromUtf8(member)), u"") << member;
    EXPECT_THROW(SqlService::GetText(row, QString()), ArgumentException);
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
