// Entry of the desktop tests: a GUI application on the offscreen platform,
// a fresh data folder and the diagnostics log off. With "--child <scenario>"
// the program runs one scenario instead (crashes end their process).

#include "DesktopTestSupport.h"

#include "Desktop/DesktopApplication.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        Vantrel::Desktop::DesktopApplication app(argc, argv);
        const auto& scenarios = Vantrel::Desktop::Tests::ChildScenarios();
        const auto found = scenarios.find(argv[2]);
        if (found == scenarios.end()) {
            std::fprintf(stderr, "No child scenario named %s.\n", argv[2]);
            return 2;
        }
        const int code = found->second();
        std::fflush(stdout);
        return code;
    }

    QTemporaryDir data;
    if (!data.isValid())
        return 3;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qunsetenv("VANTREL_DIAGNOSTICS");

    Vantrel::Desktop::DesktopApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
