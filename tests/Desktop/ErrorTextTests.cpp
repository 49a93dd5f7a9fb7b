// The one line a view shows for a failure, and the diagnostics switch.

#include "DesktopTestSupport.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Diagnostics/DiagnosticsSwitch.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Platform/Types/VantrelException.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace Vantrel::Desktop::Tests {
namespace {

using Core::Diagnostics::DiagnosticLog;
namespace ErrorText = Errors::ErrorText;

// What an Azure client raises for an unsuccessful answer, for these tests.
class RequestFailure : public VantrelException {
public:
    using VantrelException::VantrelException;
};

// The rule for which failures count as request failures is held outside the fixture, so it is set
// before each test here and cleared after it. A rule left in place would still be in force for
// later tests in the same process.
class ErrorTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `typeid` on a reference to a polymorphic object gives its runtime type, so this matches
        // RequestFailure exactly. A plain VantrelException, its base, does not match and is
        // treated as an ordinary failure.
        ErrorText::SetRequestFailureTest([](const std::exception& e) { return typeid(e) == typeid(RequestFailure); });
    }
    void TearDown() override { ErrorText::SetRequestFailureTest({}); }
};

TEST_F(ErrorTextTest, OrdinaryFailuresGiveTheirWholeMessage) {
    EXPECT_EQ(ErrorText::Short(VantrelException(QStringLiteral("First line.\nSecond line."))),
              QStringLiteral("First line.\nSecond line."));
    // The bytes C3 A9 are one character, é, in UTF-8. Reading `what()` as Latin-1 would give two
    // characters and fail here.
    EXPECT_EQ(ErrorText::Short(std::runtime_error("plain \xC3\xA9")), QStringLiteral("plain \u00e9"));
    EXPECT_EQ(ErrorText::Short(std::make_exception_ptr(VantrelException(QStringLiteral("From a pointer.")))),
              QStringLiteral("From a pointer."));
}

// An unsuccessful answer is cut to its first line, trimmed, unless its ErrorCode line is exactly
// ForbiddenByFirewall. Then the whole message is replaced by advice, with the trimmed value of the
// "Client address:" line if there is one. In the last case the code is in lower case, so the
// result is "Denied." even though an address follows.
TEST_F(ErrorTextTest, AzureRequestFailuresGiveOneLine) {
    const struct {
        const char* name;
        QString message;
        QString expected;
    } cases[] = {
        {"first line only",
         QStringLiteral("  Operation returned an invalid status 'Forbidden'  \nStatus: 403\nErrorCode: Nope"),
         QStringLiteral("Operation returned an invalid status 'Forbidden'")},
        {"firewall with address",
         QStringLiteral("Client address is not authorized.\nStatus: 403\nErrorCode: ForbiddenByFirewall\n"
                        "   Client address:   203.0.113.7  \nMore"),
         QStringLiteral("The vault's firewall blocks your address 203.0.113.7. Add it under the vault's Networking, or "
                        "use an allowed network.")},
        {"firewall without address",
         QStringLiteral("Client address is not authorized.\nStatus: 403\nErrorCode: ForbiddenByFirewall"),
         QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's Networking, or "
                        "use an allowed network.")},
        {"code letter case counts", QStringLiteral("Denied.\nErrorCode: forbiddenbyfirewall\nClient address: 1.2.3.4"),
         QStringLiteral("Denied.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText::Short(RequestFailure(c.message)), c.expected) << c.name;
}

TEST_F(ErrorTextTest, LogsWhatTheScreenShows) {
    QTemporaryDir logs;
    const auto file = DiagnosticLog::TurnOn(logs.path());
    ASSERT_TRUE(file);
    // The returned text is dropped on purpose: the line that the call writes to the log is what is
    // tested.
    ErrorText::Short(VantrelException(QStringLiteral("Shown to the user.")));
    // Turned off before the file is read back and before `logs` deletes its folder; the log is
    // shared by the process and would otherwise stay on for later tests.
    DiagnosticLog::TurnOff();
    const QString log = QString::fromUtf8(ReadBytes(*file));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[Screen] What the screen shows failed: Vantrel::VantrelException: Shown to the user.")))
        << log.toStdString();
}

// ---- Diagnostics switch: the environment variable is read once per
// process, so each case runs in a child.

int SwitchScenario(bool turnOnTwice) {
    const QString folder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("logs"));
    Settings::SettingsStore store(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("desktop.json")));
    Settings::DesktopSettings on;
    on.Diagnostics = true;
    // The setting is already on when Follow is called, and nothing is saved before `first` is
    // read. A log file at that point therefore comes from Follow applying the current setting at
    // once.
    store.SetCurrent(on);
    Diagnostics::DiagnosticsSwitch::Follow(store, folder);
    const std::optional<QString> first = DiagnosticLog::CurrentFile();
    // Saves the unchanged setting once more, to show that repeated saves keep the same log file
    // rather than start another.
    if (turnOnTwice)
        store.Save(on);
    store.Save(on);
    const std::optional<QString> second = DiagnosticLog::CurrentFile();
    store.Save(Settings::DesktopSettings());
    // The child prints its findings and the parent test checks them. `first` is tested on its own
    // because two empty optionals compare equal, so a log that never started would otherwise count
    // as the same file.
    std::printf("same file=%d\n", first && first == second ? 1 : 0);
    std::printf("on after off=%d\n", DiagnosticLog::IsOn() ? 1 : 0);
    std::printf("log files=%d\n",
                static_cast<int>(QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files).size()));
    if (first) {
        // Without SkipEmptyParts, the newline ending the file would leave an empty last entry.
        const QStringList lines = QString::fromUtf8(ReadBytes(*first)).split(u'\n', Qt::SkipEmptyParts);
        // Keeps everything after the first "] ", so the text before the message does not matter to
        // the comparison.
        std::printf("last line=%s\n", qPrintable(lines.last().section(QStringLiteral("] "), 1)));
    }
    return 0;
}

// Registered during static initialization, under the name the parent passes to RunChild; the two
// must match.
const Testing::RegisterChild diagnosticsSwitch("diagnostics-switch", [] { return SwitchScenario(false); });
const Testing::RegisterChild diagnosticsSwitchTwice("diagnostics-switch-twice", [] { return SwitchScenario(true); });

TEST(DiagnosticsSwitch, FollowsTheSettingUnlessTheEnvironmentAsksForTheLog) {
    {
        // A new folder for each run, so the count of log files covers that child alone.
        QTemporaryDir data;
        const ChildResult run =
            RunChild(QStringLiteral("diagnostics-switch-twice"), {{QStringLiteral("XDG_DATA_HOME"), data.path()}});
        EXPECT_TRUE(run.Output.contains(QStringLiteral("same file=1"))) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(QStringLiteral("log files=1"))) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(QStringLiteral("on after off=0"))) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(QStringLiteral("last line=Diagnostics turned off.")))
            << run.Output.toStdString();
    }
    {
        QTemporaryDir data;
        // The variable holds " yes " with spaces around it, and the log must still be on after
        // settings with diagnostics off are saved: the environment wins over the setting.
        const ChildResult run = RunChild(
            QStringLiteral("diagnostics-switch"),
            {{QStringLiteral("XDG_DATA_HOME"), data.path()}, {QStringLiteral("VANTREL_DIAGNOSTICS"), QStringLiteral(" yes ")}});
        EXPECT_TRUE(run.Output.contains(QStringLiteral("on after off=1"))) << run.Output.toStdString();
    }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
