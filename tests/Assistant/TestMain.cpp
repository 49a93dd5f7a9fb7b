// Entry of the assistant tests. A QCoreApplication is made for QtNetwork and
// the pool's continuations; nothing the tests write lands in the user's own
// data folder, and the diagnostics log starts off.

#include "Core/Async/Async.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir data;
    if (!data.isValid())
        return 3;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qunsetenv("VANTREL_DIAGNOSTICS");

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left on the pool ends before the process.
    Vantrel::Core::Async::WaitForIdle(std::chrono::seconds(60));
    return result;
}
