// Entry of the Core tests. A QCoreApplication is made for QtNetwork and
// QProcess. With "--child <scenario>" the program runs one child scenario
// instead of the tests (used where a fresh process is needed: environment
// read at first use, process-wide counters, an unreachable keyring).

#include "TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        // Scenarios named "no-app-..." run before any application object exists.
        std::optional<QCoreApplication> app;
        if (std::strncmp(argv[2], "no-app-", 7) != 0)
            app.emplace(argc, argv);
        const auto& scenarios = Vantrel::Core::Tests::ChildScenarios();
        const auto found = scenarios.find(argv[2]);
        if (found == scenarios.end()) {
            std::fprintf(stderr, "No child scenario named %s.\n", argv[2]);
            return 2;
        }
        const int code = found->second();
        std::fflush(stdout);
        return code;
    }

    // Whatever the caller's environment, nothing these tests write lands
    // in the user's own data folder, and the log starts off.
    QTemporaryDir data;
    if (!data.isValid())
        return 3;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qunsetenv("VANTREL_DIAGNOSTICS");

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
