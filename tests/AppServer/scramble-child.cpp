// A client for the application's server that a test kills half way: it
// scrambles the three personal tables of a Sales database through the real
// SQL and scramble services, as the application does.
//
//   app_server_scramble_child <port> <database>
//
// The SQL login is AppServer::Login; its password comes from
// VANTREL_APP_SERVER_PASSWORD. Exits 0 once the scramble is done, 1 when it
// fails (the reason on standard error).

#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"
#include "Veilwork/VeilworkService.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace Vantrel;

int main(int argc, char** argv) {
    const char* password = std::getenv("VANTREL_APP_SERVER_PASSWORD");
    if (argc != 3 || !password) {
        std::fprintf(stderr, "usage: VANTREL_APP_SERVER_PASSWORD=... app_server_scramble_child <port> <database>\n");
        return 2;
    }
    const QString server = QStringLiteral("localhost,") + QString::fromLocal8Bit(argv[1]);
    const Sql::SqlTarget target{server, QString::fromLocal8Bit(argv[2]), Sql::SqlSignIn::SqlLogin, true,
                                Testing::Scramble::AppServer::Login};
    auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
    passwords->Set(server, Testing::Scramble::AppServer::Login, QString::fromLocal8Bit(password), false);
    Sql::SqlService sql(nullptr, passwords);
    Veilwork::VeilworkService veilwork(sql);
    try {
        veilwork.Scramble(target, Testing::Scramble::Sales::Personal(), Platform::DateTime(2026, 5, 1),
                          [](const QString&) {}, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scramble failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
