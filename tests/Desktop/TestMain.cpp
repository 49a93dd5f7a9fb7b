// Entry of the desktop tests: a GUI application on the offscreen platform,
// a fresh data folder and the diagnostics log off. A child run of one
// scenario (RunChild) keeps the data folder and log setting its parent gave.

#include "DesktopTestSupport.h"

#include "Desktop/DesktopApplication.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    if (!Vantrel::Desktop::Tests::InChild()) {
        if (!data.isValid())
            return 3;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qunsetenv("VANTREL_DIAGNOSTICS");
    }
    Vantrel::Desktop::DesktopApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
