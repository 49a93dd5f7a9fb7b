// Entry of the assistant tests. A QCoreApplication is made for QtNetwork and
// the assistant's threads; nothing the tests write lands in the user's own
// data folder, and the diagnostics log starts off.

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
    return RUN_ALL_TESTS();
}
