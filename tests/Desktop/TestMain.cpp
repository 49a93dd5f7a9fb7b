// Entry of the desktop tests: a GUI application on the offscreen platform,
// a fresh data folder and the diagnostics log off. With "--child <scenario>"
// it runs one child scenario instead (tests/support/fixtures/ChildScenarios.h),
// keeping the data folder and log setting its parent gave.

#include "DesktopTestSupport.h"

#include "Desktop/DesktopApplication.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto child = Vantrel::Testing::ChildScenarioOf(argc, argv);
    QTemporaryDir data;
    if (!child) {
        if (!data.isValid())
            return 3;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qunsetenv("VANTREL_DIAGNOSTICS");
    }
    Vantrel::Desktop::DesktopApplication app(argc, argv);
    if (child)
        return Vantrel::Testing::RunChildScenario(*child);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
