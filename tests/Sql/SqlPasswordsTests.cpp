// SQL-login passwords: held in memory, remembered in the secret store only on
// request, over a store in memory and over the real keyring of the test
// session.

#include "Sql/SqlPasswords.h"

#include "Core/Identity/OsSecretStore.h"
#include "Sql/SqlFailures.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "tests/Sql/SqlFakes.h"
#include "tests/Sql/SqlTestSupport.h"
#include "tests/support/fixtures/KeyringTestLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace Vantrel::Testing::Sql {
namespace {

using namespace Qt::StringLiterals;

using Vantrel::Sql::ArgumentException;
using Vantrel::Sql::InvalidOperationException;
using Vantrel::Sql::SqlPasswordRequiredException;
using Vantrel::Sql::SqlPasswords;

TEST(SqlPasswordsTest, NamesDifferingInCaseOrBlanksShareOnePassword) {
    auto store = std::make_shared<MemorySecretStore>();
    SqlPasswords passwords(store);
    passwords.Set(QStringLiteral("  SQL01 "), QStringLiteral("SA"), QStringLiteral(" pass word "), true);
    EXPECT_EQ(passwords.Get(QStringLiteral("sql01"), QStringLiteral("sa ")), QStringLiteral(" pass word "));
    EXPECT_EQ(store->Secrets(),
              (std::map<QString, QString>{{QStringLiteral("sql-login|sql01|sa"), QStringLiteral(" pass word ")}}));
    EXPECT_EQ(SqlPasswords::Key(QStringLiteral("Straße"), QStringLiteral("ÄDMIN")), u"sql-login|straße|ädmin");
}

TEST(SqlPasswordsTest, SettingWithoutRememberingDropsTheStoredPassword) {
    auto store = std::make_shared<MemorySecretStore>();
    SqlPasswords passwords(store);
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("old"), true);
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("new"), false);
    EXPECT_TRUE(store->Secrets().empty());
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("new"));
}

TEST(SqlPasswordsTest, KeepingAPasswordLeavesTheStoredOneAlone) {
    auto store = std::make_shared<MemorySecretStore>();
    SqlPasswords passwords(store);
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("stored"), true);
    passwords.Keep(QStringLiteral(" SRV"), QStringLiteral("SA "), QStringLiteral("typed"));
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("typed"));
    EXPECT_EQ(store->Secrets(),
              (std::map<QString, QString>{{QStringLiteral("sql-login|srv|sa"), QStringLiteral("stored")}}));
    passwords.Keep(QStringLiteral("other"), QStringLiteral("sa"), QStringLiteral("only here"));
    EXPECT_EQ(store->Secrets().size(), 1u);
    EXPECT_THROW(passwords.Keep(QStringLiteral("srv"), QStringLiteral("sa"), QString()), ArgumentException);
}

TEST(SqlPasswordsTest, ALockedStoreKeepsThePasswordInMemoryAndSaysSo) {
    auto store = std::make_shared<MemorySecretStore>();
    store->Lock(true);
    SqlPasswords passwords(store);
    try {
        passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), true);
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(),
                  u"Vantrel keeps the password until it closes, but cannot remember it: the system's "
                  u"secure store cannot be reached. On Linux, install and unlock a keyring such as "
                  u"gnome-keyring.");
        EXPECT_NE(dynamic_cast<const std::nested_exception*>(&e), nullptr);
    }
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("pw"));
    EXPECT_NO_THROW(passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw2"), false));
    EXPECT_NO_THROW(passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa")));
    EXPECT_FALSE(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")));
}

TEST(SqlPasswordsTest, APasswordReadFromTheStoreStaysInMemory) {
    auto store = std::make_shared<MemorySecretStore>();
    store->Set(QStringLiteral("sql-login|srv|sa"), QStringLiteral("kept"));
    SqlPasswords passwords(store);
    EXPECT_EQ(passwords.Get(QStringLiteral("SRV"), QStringLiteral("sa")), QStringLiteral("kept"));
    store->Lock(true);
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("kept"));
    EXPECT_NO_THROW(passwords.Forget(QStringLiteral("other"), QStringLiteral("nobody")));
}

TEST(SqlPasswordsTest, BlankInputsAreArgumentErrors) {
    SqlPasswords passwords(std::make_shared<MemorySecretStore>());
    struct Case {
        QString Server, User, Password;
        const char* Param;
    };
    const Case cases[] = {{QStringLiteral(" "), QStringLiteral("sa"), QStringLiteral("pw"), "Server"},
                          {QStringLiteral("srv"), QString(), QStringLiteral("pw"), "UserName"},
                          {QStringLiteral("srv"), QStringLiteral("sa"), QString(), "Password"}};
    for (const Case& c : cases) {
        try {
            passwords.Set(c.Server, c.User, c.Password, false);
            ADD_FAILURE() << c.Param;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName().toStdString(), c.Param);
        }
    }
}

TEST(SqlPasswordsTest, ThePromptSignalSaysWhatToEnter) {
    EXPECT_EQ(SqlPasswordRequiredException(QStringLiteral("sql01"), QStringLiteral("sa"), true).Message(),
              u"SQL Server refused the password for sa on sql01. Enter it again.");
    EXPECT_EQ(SqlPasswordRequiredException(QStringLiteral("sql01"), QStringLiteral("sa"), false).Message(),
              u"Enter the password for sa on sql01.");
    // Made while another failure is being handled, it still has no inner failure of its own.
    try {
        throw std::runtime_error("unrelated");
    } catch (...) {
        EXPECT_FALSE(SqlPasswordRequiredException(QStringLiteral("s"), QStringLiteral("u"), false).nested_ptr());
    }
}

TEST(SqlPasswordsKeyring, PasswordsAreRememberedInTheRealKeyringOnlyOnRequest) {
    if (qEnvironmentVariable("VANTREL_TEST_SESSION") != u"1")
        GTEST_SKIP() << "needs the private keyring of scripts/test-session";
    const Testing::KeyringTestLock lock;  // the keyring tests clear the shared item
    QTemporaryDir folder;
    const QString server = QStringLiteral("keyring-%1.example").arg(QCoreApplication::applicationPid());
    {
        SqlPasswords passwords(std::make_shared<Core::Identity::OsSecretStore>(folder.path()));
        passwords.Set(server, QStringLiteral("sa"), QStringLiteral("remembered"), true);
        passwords.Set(server, QStringLiteral("app"), QStringLiteral("only-this-run"), false);
    }
    {
        // A new run: only what was remembered is there.
        SqlPasswords passwords(std::make_shared<Core::Identity::OsSecretStore>(folder.path()));
        EXPECT_EQ(passwords.Get(server.toUpper(), QStringLiteral(" SA")), QStringLiteral("remembered"));
        EXPECT_FALSE(passwords.Get(server, QStringLiteral("app")));
        passwords.Forget(server, QStringLiteral("sa"));
        EXPECT_FALSE(passwords.Get(server, QStringLiteral("sa")));
    }
    SqlPasswords passwords(std::make_shared<Core::Identity::OsSecretStore>(folder.path()));
    EXPECT_FALSE(passwords.Get(server, QStringLiteral("sa")));
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
