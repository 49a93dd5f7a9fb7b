// Entry of the application's tests: a GUI application on the offscreen
// platform (unless another is asked for: the window tests also run under
// Xvfb), a fresh data folder and the diagnostics log off. With
// "--child <scenario>" it runs one child scenario instead
// (tests/support/fixtures/ChildScenarios.h).

#include "Desktop/DesktopApplication.h"
#include "tests/support/fixtures/ChildScenarios.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    if (!data.isValid())
        return 3;
    // A child run of a test may be given the folder its parent looks into.
    const QByteArray given = qgetenv("VANTREL_TEST_DATA_HOME");
    qputenv("XDG_DATA_HOME", given.isEmpty() ? data.path().toUtf8() : given);
    qunsetenv("VANTREL_DIAGNOSTICS");
    Vantrel::Desktop::DesktopApplication app(argc, argv);
    if (const auto child = Vantrel::Testing::ChildScenarioOf(argc, argv))
        return Vantrel::Testing::RunChildScenario(*child);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
