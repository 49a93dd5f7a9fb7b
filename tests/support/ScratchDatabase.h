#pragma once
// For the tests against a real SQL Server: the server VANTREL_TEST_SQLSERVER
// names, and a database of a test's own that is dropped at the end whatever
// failed on the way.

#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Sql/Schema/TableScript.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Vantrel::Testing {

// VANTREL_TEST_SQLSERVER as "server;login;password", with ";trust" added to
// accept the server's certificate without checking it.
struct RealServer {
    QString Server;
    QString Login;
    QString Password;
    bool Trust = false;

    // None when the variable is not set or has fewer than three parts.
    static std::optional<RealServer> FromEnvironment() {
        const QStringList parts = qEnvironmentVariable("VANTREL_TEST_SQLSERVER").split(u';');
        if (parts.size() < 3)
            return std::nullopt;
        const bool trust = parts.size() > 3 && parts[3].trimmed().compare(u"trust", Qt::CaseInsensitive) == 0;
        return RealServer{parts[0], parts[1], parts[2], trust};
    }
};

// A database made for one test and dropped again when the object goes, also
// when the test failed half-way: other sessions on it are ended first where
// the server allows it (Azure SQL Database does not), and the drop is tried
// whatever that step gave, over a new connection where the first one was
// lost. Every statement quotes the database's name.
class ScratchDatabase {
public:
    // Opens a connection to the server's master database.
    using Opener = std::function<std::unique_ptr<Platform::Tds::SqlConnection>()>;

    // Creates the database "<prefix>_<16 hexadecimal digits>".
    ScratchDatabase(Opener master, const QString& prefix)
            : open_(std::move(master)),
              name_(prefix + u'_' +
                    QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0')) {
        admin_ = open_();
        Execute(CreateStatement(name_));
        created_ = true;
    }

    ~ScratchDatabase() {
        const QStringList failures = Drop();
        if (!failures.isEmpty())
            ADD_FAILURE() << "The test database " << name_.toStdString()
                          << " could not be dropped: " << failures.join(u' ').toStdString();
    }

    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& Name() const { return name_; }

    // Drops the database once; the failures on the way, none when it was
    // dropped (a step before the drop that failed is not counted then).
    QStringList Drop() {
        if (!std::exchange(created_, false))
            return {};
        QStringList failures;
        const auto attempt = [&](const QString& statement) {
            try {
                if (!admin_ || !admin_->IsOpen())
                    admin_ = open_();
                Execute(statement);
                return true;
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
                return false;
            }
        };
        attempt(SingleUserStatement(name_));
        if (attempt(DropStatement(name_)))
            return {};
        return failures;
    }

    static QString CreateStatement(const QString& name) {
        return QStringLiteral("CREATE DATABASE ") + ::Vantrel::Sql::Schema::TableScript::Quote(name) + u';';
    }
    static QString SingleUserStatement(const QString& name) {
        return QStringLiteral("ALTER DATABASE ") + ::Vantrel::Sql::Schema::TableScript::Quote(name) +
               QStringLiteral(" SET SINGLE_USER WITH ROLLBACK IMMEDIATE;");
    }
    static QString DropStatement(const QString& name) {
        return QStringLiteral("DROP DATABASE ") + ::Vantrel::Sql::Schema::TableScript::Quote(name) + u';';
    }

private:
    void Execute(const QString& statement) {
        Platform::Tds::SqlCommand command(*admin_, statement);
        command.CommandTimeout = 300;
        command.ExecuteNonQuery({});
    }

    Opener open_;
    QString name_;
    std::unique_ptr<Platform::Tds::SqlConnection> admin_;
    bool created_ = false;
};

}  // namespace Vantrel::Testing
