// Crash reports, the last-crash pointer, the crash handler's ways in (each
// run in a child process, since some end it) and the crash window.

#include "DesktopTestSupport.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Failures.h"
#include "Core/VantrelLinks.h"
#include "Desktop/Diagnostics/CrashHandler.h"
#include "Desktop/Diagnostics/CrashReport.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/Windows.h"
#include "Platform/Types/VantrelException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include <sys/stat.h>

namespace Vantrel::Desktop::Tests {
namespace {

using Core::Diagnostics::DiagnosticLog;
namespace CrashHandler = Diagnostics::CrashHandler;

const QString Title = QStringLiteral("Vantrel SQL Veilwork");

std::exception_ptr Failure(const QString& message) { return std::make_exception_ptr(VantrelException(message)); }

TEST(CrashReport, HasItsHeaderAnEmptyLineAndTheDescription) {
    const QDateTime moment(QDate(2024, 3, 9), QTime(14, 5, 6), Qt::OffsetFromUTC, 3600 + 1800);
    const QString report = Diagnostics::CrashReport::Build(Title, Failure(QStringLiteral("It broke.")), moment, true);
    const QStringList lines = report.split(u'\n');
    ASSERT_EQ(lines.size(), 9) << report.toStdString();
    EXPECT_EQ(lines[0], Title + QStringLiteral(" unknown"));
    EXPECT_EQ(lines[1], QStringLiteral("When: 2024-03-09 14:05:06 +01:30"));
    EXPECT_EQ(lines[2], DiagnosticLog::SystemLine());
    EXPECT_EQ(lines[3], QStringLiteral("Where: the screen's thread; the app kept going"));
    EXPECT_EQ(lines[4], QStringLiteral("Diagnostics log: off"));
    EXPECT_EQ(lines[5], QStringLiteral("Support: ") + Core::VantrelLinks::SupportAddress());
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("Vantrel::VantrelException: It broke."));
    EXPECT_EQ(lines[8], QString());

    const QString closing = Diagnostics::CrashReport::Build(Title, Failure(QStringLiteral("x")), moment, false);
    EXPECT_TRUE(closing.contains(QStringLiteral("\nWhere: a background thread; the app had to close\n")));
}

TEST(CrashReport, NamesTheVersionAndTheOpenLog) {
    QCoreApplication::setApplicationVersion(QStringLiteral("2.7.13.4"));
    QTemporaryDir logs;
    const auto file = DiagnosticLog::TurnOn(logs.path());
    ASSERT_TRUE(file);
    const QString report =
        Diagnostics::CrashReport::Build(Title, Failure(QStringLiteral("x")), QDateTime::currentDateTime(), true);
    DiagnosticLog::TurnOff();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_TRUE(report.startsWith(Title + QStringLiteral(" 2.7.13\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("\nDiagnostics log: ") + *file + u'\n'));
}

TEST(CrashReport, HoldsNoPasswordOrToken) {
    const QString report = Diagnostics::CrashReport::Build(
        Title,
        Failure(QStringLiteral("Login failed for Server=db;User ID=sa;Password=Hunter2secret;Encrypt=True with "
                               "Authorization: Bearer eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl")),
        QDateTime::currentDateTime(), true);
    EXPECT_FALSE(report.contains(QStringLiteral("Hunter2secret")));
    EXPECT_FALSE(report.contains(QStringLiteral("eyJzdWIiOiIxIn0")));
    EXPECT_TRUE(report.contains(QStringLiteral("***")));
}

class LastCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        logs_ = QDir(root_.path()).filePath(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(logs_));
    }
    QString Logs(const QString& name) const { return QDir(logs_).filePath(name); }
    QString Pointer() const { return CrashHandler::LastCrashFile(logs_); }

    QTemporaryDir root_;
    QString logs_;
};

TEST_F(LastCrashTest, PointerIsInTheLogsFolderNamedForTheApplication) {
    EXPECT_EQ(Pointer(), Logs(QStringLiteral("last-crash-") + DiagnosticLog::AppName() + QStringLiteral(".txt")));
}

TEST_F(LastCrashTest, SaveLeavesAPointerOnlyWhenTheApplicationCloses) {
    const QString kept = CrashHandler::Save(Title, Failure(QStringLiteral("kept")), true, logs_);
    EXPECT_TRUE(kept.contains(QStringLiteral("the app kept going")));
    EXPECT_FALSE(QFile::exists(Pointer()));

    const QString closing = CrashHandler::Save(Title, Failure(QStringLiteral("closing")), false, logs_);
    ASSERT_TRUE(QFile::exists(Pointer()));
    const QString named = QString::fromUtf8(ReadBytes(Pointer()));
    EXPECT_TRUE(named.startsWith(logs_ + QStringLiteral("/crash-"))) << named.toStdString();
    EXPECT_FALSE(named.endsWith(u'\n'));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(named)), closing);

    EXPECT_EQ(CrashHandler::TakeLastCrash(logs_), closing);
    EXPECT_FALSE(QFile::exists(Pointer()));
    EXPECT_EQ(CrashHandler::TakeLastCrash(logs_), std::nullopt);
}

TEST_F(LastCrashTest, PointerToAnythingButASmallCrashFileInTheLogsFolderIsRemovedAndIgnored) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.txt"));
    WriteBytes(outside, "not a crash report");
    const QString link = Logs(QStringLiteral("crash-link.log"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString big = Logs(QStringLiteral("crash-big.log"));
    WriteBytes(big, QByteArray(CrashHandler::MaxReportSize + 1, 'x'));
    const QString nested = Logs(QStringLiteral("sub/crash-nested.log"));
    QDir().mkpath(Logs(QStringLiteral("sub")));
    WriteBytes(nested, "nested");
    const QString fifo = Logs(QStringLiteral("crash-fifo.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const std::pair<const char*, QByteArray> pointers[] = {
        {"outside the logs folder", outside.toUtf8()},
        {"a link out of the logs folder", link.toUtf8()},
        {"through dot-dot", (logs_ + QStringLiteral("/../logs/../") + QFileInfo(outside).fileName()).toUtf8()},
        {"too big", big.toUtf8()},
        {"a sub-folder", nested.toUtf8()},
        {"a pipe", fifo.toUtf8()},
        {"deleted", Logs(QStringLiteral("crash-gone.log")).toUtf8()},
        {"relative", "crash-x.log"},
        {"empty", ""},
        {"a huge pointer", QByteArray(100'000, '/')},
    };
    for (const auto& [name, content] : pointers) {
        WriteBytes(Pointer(), content);
        EXPECT_EQ(CrashHandler::TakeLastCrash(logs_), std::nullopt) << name;
        EXPECT_FALSE(QFile::exists(Pointer())) << name;
    }
    EXPECT_EQ(ReadBytes(outside), QByteArray("not a crash report"));

    // A pointer that is itself a pipe is removed without being waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pointer()).constData(), 0600), 0);
    EXPECT_EQ(CrashHandler::TakeLastCrash(logs_), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(Pointer()));

    // Surrounding white space in the pointer is fine.
    const QString good = Logs(QStringLiteral("crash-good.log"));
    WriteBytes(good, "the report");
    WriteBytes(Pointer(), "  " + good.toUtf8() + "\n");
    EXPECT_EQ(CrashHandler::TakeLastCrash(logs_), QStringLiteral("the report"));
}

// ---- The crash handler in child processes

// A visible main window and the handler attached over it.
struct CrashApp {
    std::unique_ptr<QQmlEngine> engine = MakeEngine();
    Dialogs::DialogHost host{*engine};
    QQuickWindow* main = nullptr;

    explicit CrashApp(bool withWindow) {
        if (withWindow) {
            main = MakeWindow(*engine);
            host.SetMainWindow(main);
        }
        CrashHandler::Attach(Title, host, Views::CrashWindow::Request);
    }
};

// The crash windows open now and their headings.
QStringList CrashHeadings() {
    QStringList headings;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        if (auto* heading = quick->findChild<QQuickItem*>(QStringLiteral("HeadingText")))
            headings << heading->property("text").toString();
    }
    return headings;
}

int CrashFiles() {
    return QDir(CrashHandler::LastCrashFile().section(u'/', 0, -2))
        .entryList({QStringLiteral("crash-*.log")}, QDir::Files)
        .size();
}

const Testing::RegisterChild screenError("screen-error", [] {
    CrashApp app(true);
    Core::Diagnostics::Failures::Report(Failure(QStringLiteral("A button failed.")));
    if (!WaitUntil([] { return CrashHeadings().size() == 1; }))
        return 1;
    Core::Diagnostics::Failures::Report(Failure(QStringLiteral("A second failure.")));
    QTest::qWait(200);
    std::printf("headings=%s\n", qPrintable(CrashHeadings().join(u'|')));
    std::printf("crash files=%d pointer=%d showing=%d\n", CrashFiles(),
                QFile::exists(CrashHandler::LastCrashFile()) ? 1 : 0, CrashHandler::IsShowing() ? 1 : 0);
    return 0;
});

TEST(CrashHandler, FailureCaughtOnTheScreensThreadShowsOneCrashWindowAndTheAppGoesOn) {
    QTemporaryDir data;
    const ChildResult run = RunChild(QStringLiteral("screen-error"), {{QStringLiteral("XDG_DATA_HOME"), data.path()}});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(
        run.Output.contains(QStringLiteral("headings=") + Title + QStringLiteral(" hit a problem it did not expect\n")))
        << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("crash files=2 pointer=0 showing=1"))) << run.Output.toStdString();
    const QStringList files =
        QDir(data.filePath(QStringLiteral("Vantrel/logs"))).entryList({QStringLiteral("crash-*.log")}, QDir::Files);
    ASSERT_EQ(files.size(), 2);
    const QString report = QString::fromUtf8(ReadBytes(data.filePath(QStringLiteral("Vantrel/logs/")) + files[0]));
    EXPECT_TRUE(report.contains(QStringLiteral("Where: the screen's thread; the app kept going")));
}

// Failures that end the process: each scenario returns only when its
// process went on.
int WentOn() {
    std::printf("The process went on.\n");
    return 1;
}

const Testing::RegisterChild escaped("escaped", [] {
    CrashApp app(true);
    QTimer::singleShot(0, [] { throw VantrelException(QStringLiteral("Escaped into the loop.")); });
    QCoreApplication::exec();
    return WentOn();
});

const Testing::RegisterChild beforeAnyWindow("before-any-window", [] {
    CrashApp app(false);
    Core::Diagnostics::Failures::Report(Failure(QStringLiteral("Start-up failed.")));
    return WentOn();
});

const Testing::RegisterChild otherThread("other-thread", [] {
    CrashApp app(true);
    std::thread([] { throw VantrelException(QStringLiteral("A worker failed.")); }).join();
    return WentOn();
});

const Testing::RegisterChild nextStart("next-start", [] {
    CrashApp app(true);
    QCoreApplication::processEvents();
    WaitUntil([] { return !CrashHeadings().isEmpty(); }, std::chrono::seconds(3));
    std::printf("headings=%s\n", qPrintable(CrashHeadings().join(u'|')));
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (auto* details = quick ? quick->findChild<QQuickItem*>(QStringLiteral("DetailsBox")) : nullptr)
            std::printf("details=%s\n", qPrintable(details->property("text").toString().section(u'\n', 7, 7)));
    }
    return 0;
});

TEST(CrashHandler, FailuresThatCannotBeSurvivedEndTheProcessAndShowAtTheNextStartOnce) {
    struct Case {
        const char* scenario;
        const char* message;
    };
    for (const Case& c : {Case{"escaped", "Escaped into the loop."}, Case{"before-any-window", "Start-up failed."},
                          Case{"other-thread", "A worker failed."}}) {
        QTemporaryDir data;
        const std::map<QString, std::optional<QString>> env{{QStringLiteral("XDG_DATA_HOME"), data.path()}};
        const ChildResult crash = RunChild(QString::fromUtf8(c.scenario), env);
        EXPECT_EQ(crash.ExitCode, CrashHandler::CrashExitCode) << c.scenario << crash.Output.toStdString();
        const QString pointer = data.filePath(QStringLiteral("Vantrel/logs/last-crash-") + DiagnosticLog::AppName() +
                                              QStringLiteral(".txt"));
        ASSERT_TRUE(QFile::exists(pointer)) << c.scenario;
        const QString report = QString::fromUtf8(ReadBytes(QString::fromUtf8(ReadBytes(pointer))));
        EXPECT_TRUE(report.contains(QStringLiteral("Where: a background thread; the app had to close"))) << c.scenario;
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.message))) << c.scenario;

        const ChildResult next = RunChild(QStringLiteral("next-start"), env);
        EXPECT_EQ(next.ExitCode, 0) << next.Output.toStdString();
        EXPECT_TRUE(next.Output.contains(QStringLiteral("headings=") + Title +
                                         QStringLiteral(" closed unexpectedly last time\n")))
            << c.scenario << next.Output.toStdString();
        EXPECT_TRUE(
            next.Output.contains(QStringLiteral("details=Vantrel::VantrelException: ") + QString::fromUtf8(c.message)))
            << c.scenario << next.Output.toStdString();
        EXPECT_FALSE(QFile::exists(pointer));

        const ChildResult after = RunChild(QStringLiteral("next-start"), env);
        EXPECT_TRUE(after.Output.contains(QStringLiteral("headings=\n"))) << after.Output.toStdString();
    }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
