// The app-server program as a test of the application in another process
// uses it: started apart, found by the port it prints, trusted through the CA
// file it prints, steered and read through its commands.

#include "tests/AppServer/AppServerScene.h"
#include "tests/support/fixtures/ChildProcess.h"

#include "Platform/Tds/SqlErrors.h"

#include <cstdlib>

namespace Vantrel::Testing::Scramble {
namespace {

// Sets an environment variable for the scope of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.toLocal8Bit().constData(), 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The lines the program prints after a command, up to and including "end" or its answer.
QStringList Answer(ChildProcess& program, const QString& command) {
    program.WriteLine(command);
    QStringList lines;
    while (const std::optional<QString> line = program.ReadLine()) {
        lines << *line;
        if (*line == u"end" || *line == u"ok" || line->startsWith(u"error "))
            break;
    }
    return lines;
}

TEST(AppServerProgram, ServesTheSalesDatabasesAndFollowsItsCommands) {
    ChildProcess program(QStringLiteral(VANTREL_APP_SERVER_PROGRAM), {});
    ASSERT_TRUE(program.Started());
    const QString port = program.ReadLine().value_or(QString());
    const QString ca = program.ReadLine().value_or(QString());
    ASSERT_TRUE(port.startsWith(u"port ")) << S(port);
    ASSERT_TRUE(ca.startsWith(u"ca ")) << S(ca);
    ASSERT_EQ(program.ReadLine(), u"ready");

    // The application's services, verifying the certificate against the printed CA.
    const ScopedEnvironment trust("SSL_CERT_FILE", ca.mid(3));
    auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<MemorySecretStore>());
    Sql::SqlService sql(nullptr, passwords);
    Veilwork::VeilworkService veilwork(sql);
    const Sql::SqlTarget target{QStringLiteral("localhost,") + port.mid(5), QStringLiteral("Sales"),
                                Sql::SqlSignIn::SqlLogin, false, AppServer::Login};
    passwords->Set(target.Server, AppServer::Login, AppServer::Password, false);
    EXPECT_EQ(sql.Test(target, {}).Database, u"Sales");

    const auto schema = sql.ReadSchema(target, {});
    const Platform::DateTimeOffset at(Platform::DateTime(2026, 5, 1, 8, 0, 0), Platform::TimeSpan());
    EXPECT_EQ(Answer(program, QStringLiteral("fail-backup")), QStringList{QStringLiteral("ok")});
    EXPECT_THROW(veilwork.BackUp(target, schema, at, {}), Platform::Tds::SqlException);
    EXPECT_EQ(Answer(program, QStringLiteral("clear")), QStringList{QStringLiteral("ok")});
    const QString file = veilwork.BackUp(target, schema, at, {});
    EXPECT_EQ(Answer(program, QStringLiteral("backups")),
              (QStringList{QStringLiteral("Sales\t") + file, QStringLiteral("end")}));

    const Veilwork::ScrambleSummary summary = veilwork.Scramble(target, Sales::Personal(), Now, {}, {});
    EXPECT_EQ(summary.Rows(), Sales::PersonalRows);
    const QStringList rows = Answer(program, QStringLiteral("rows Sales dbo.Person"));
    ASSERT_EQ(rows.size(), 401);
    EXPECT_EQ(rows.back(), u"end");
    const QStringList first = rows.front().split(u'\t');
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], u"1");
    EXPECT_NE(first[1], std::get<QString>(Sales::Person().Rows[0][1])) << "the full name was scrambled";
    EXPECT_EQ(first[6], u"NULL") << "the notes were kept";

    EXPECT_EQ(Answer(program, QStringLiteral("rows Sales dbo.Nothing")).value(0).left(6), u"error ");
    program.WriteLine(QStringLiteral("quit"));
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace Vantrel::Testing::Scramble
