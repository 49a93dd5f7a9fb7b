// Entry of the Core tests. A QCoreApplication is made for QtNetwork and
// QProcess. With "--child <scenario>" the program runs one child scenario
// instead of the tests (tests/support/fixtures/ChildScenarios.h; used where a
// fresh process is needed: environment read at first use, process-wide
// counters, an unreachable keyring).

#include "TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (const std::optional<std::string> child = Vantrel::Testing::ChildScenarioOf(argc, argv)) {
        // Scenarios named "no-app-..." run before any application object exists.
        std::optional<QCoreApplication> app;
        if (!child->starts_with("no-app-"))
            app.emplace(argc, argv);
        return Vantrel::Testing::RunChildScenario(*child);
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
