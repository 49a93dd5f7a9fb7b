#pragma once
// The application's server with the Sales databases, and the real SQL service
// and scramble service the application uses in front of it, signed in with
// the server's SQL login.

#include "Platform/Types/DateTime.h"
#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"
#include "Veilwork/VeilworkService.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace Vantrel::Testing::Scramble {

inline const Platform::DateTime Now(2026, 5, 1);

class AppServerScene : public ::testing::Test {
protected:
    AppServerScene()
            : passwords_(std::make_shared<Sql::SqlPasswords>(std::make_shared<MemorySecretStore>())),
              sql_(nullptr, passwords_),
              veilwork_(sql_) {
        passwords_->Set(server_.Address(), AppServer::Login, AppServer::Password, false);
    }

    Sql::SqlTarget Target(const QString& database = QStringLiteral("Sales")) const { return server_.Target(database); }

    AppServer server_{Sales::Databases()};
    std::shared_ptr<Sql::SqlPasswords> passwords_;
    Sql::SqlService sql_;
    Veilwork::VeilworkService veilwork_;
};

inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace Vantrel::Testing::Scramble
