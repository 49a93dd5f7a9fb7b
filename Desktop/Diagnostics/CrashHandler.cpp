#include "Desktop/Diagnostics/CrashHandler.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Failures.h"
#include "Desktop/Diagnostics/CrashReport.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Settings/StoreFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQuickWindow>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Desktop::Diagnostics::CrashHandler {

using Core::Diagnostics::DiagnosticLog;
namespace Failures = Core::Diagnostics::Failures;

namespace {

// A pointer holds one path; anything longer is not one.
constexpr qsizetype MaxPointerSize = 4096;

struct State {
    std::mutex lock;
    QString title;                       // guarded by lock
    QPointer<Dialogs::DialogHost> host;  // UI thread only
    CrashWindow window;                  // UI thread only
    bool showing = false;                // UI thread only
    std::atomic<bool> ending{false};
};

State& TheState() {
    static State* const state = new State();  // never destroyed: used on the way out
    return *state;
}

QString Title() {
    State& state = TheState();
    std::lock_guard guard(state.lock);
    return state.title;
}

// The whole of a regular file of at most `limit` bytes; none otherwise.
// Does not follow a symbolic link at the last step and never waits on a
// pipe.
std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 limit) {
    Settings::StoreFile::BoundedRead read =
        Settings::StoreFile::ReadBounded(path, limit, Settings::StoreFile::Links::DoNotFollow);
    if (read.error != 0 || read.bytes.size() > limit)
        return std::nullopt;
    return std::move(read.bytes);
}

// True when `path` names a file directly inside `folder`, symbolic links
// resolved on both sides.
bool LiesDirectlyIn(const QString& path, const QString& folder) {
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString logs = QDir(folder).canonicalPath();
    return !file.isEmpty() && !logs.isEmpty() && QFileInfo(file).absolutePath() == logs;
}

[[noreturn]] void EndProcess() {
    std::fflush(nullptr);
    std::_Exit(CrashExitCode);
}

// Saves a failure the application cannot go on from, once per process.
void SaveFatal(std::exception_ptr failure) {
    State& state = TheState();
    if (state.ending.exchange(true))
        return;
    try {
        Save(Title(), failure, false);
    } catch (...) {
        std::fputs("Vantrel could not save its crash report.\n", stderr);
    }
}

}  // namespace

void Attach(const QString& title, Dialogs::DialogHost& host, CrashWindow window) {
    State& state = TheState();
    {
        std::lock_guard guard(state.lock);
        state.title = title;
    }
    state.host = &host;
    state.window = std::move(window);
    Failures::SetHandler(&OnScreenError);
    std::set_terminate(&OnUnhandled);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &ShowLastCrashWhenOpen, Qt::QueuedConnection);
}

QString Save(const QString& title, std::exception_ptr failure, bool keptRunning, const std::optional<QString>& folder) {
    const QString report = CrashReport::Build(title, failure, QDateTime::currentDateTime(), keptRunning);
    const std::optional<QString> path = DiagnosticLog::SaveCrash(report, folder);
    if (!keptRunning && path) {
        try {
            Settings::StoreFile::Write(LastCrashFile(folder), *path);
        } catch (const Settings::FileAccessException&) {
            // The next start simply shows nothing.
        }
    }
    return report;
}

QString LastCrashFile(const std::optional<QString>& folder) {
    return QDir(DiagnosticLog::LogsFolder(folder))
        .filePath(QStringLiteral("last-crash-") + DiagnosticLog::AppName() + QStringLiteral(".txt"));
}

std::optional<QString> TakeLastCrash(const std::optional<QString>& folder) {
    const QString pointer = LastCrashFile(folder);
    struct stat info {};
    if (::lstat(QFile::encodeName(pointer).constData(), &info) != 0)
        return std::nullopt;
    const std::optional<QByteArray> named = ReadSmallFile(pointer, MaxPointerSize);
    ::unlink(QFile::encodeName(pointer).constData());
    if (!named)
        return std::nullopt;
    const QString path = QString::fromUtf8(*named).trimmed();
    if (path.isEmpty() || !LiesDirectlyIn(path, DiagnosticLog::LogsFolder(folder)))
        return std::nullopt;
    const std::optional<QByteArray> report = ReadSmallFile(path, MaxReportSize);
    if (!report)
        return std::nullopt;
    return QString::fromUtf8(*report);
}

QQuickWindow* Owner() {
    Dialogs::DialogHost* host = TheState().host;
    return host ? host->Owner() : nullptr;
}

bool IsShowing() { return TheState().showing; }

QFuture<void> ShowAsync(QQuickWindow* owner, const QString& report, bool lastTime) {
    State& state = TheState();
    if (state.showing || !state.host || !state.window)
        return Core::Async::Ready();
    state.showing = true;
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> shown = promise->future();
    promise->start();
    try {
        Dialogs::DialogSession* session = state.host->Open(state.window(Title(), report, lastTime), owner);
        QObject::connect(session, &Dialogs::DialogSession::Closed, session, [promise] {
            TheState().showing = false;
            promise->finish();
        });
    } catch (...) {
        DiagnosticLog::Error(QStringLiteral("Crash"), QStringLiteral("Showing the crash window"),
                             std::current_exception());
        state.showing = false;
        promise->finish();
    }
    return shown;
}

void OnScreenError(std::exception_ptr failure) {
    // Windows belong to the UI thread: a failure reported elsewhere goes there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [failure] { OnScreenError(failure); }, Qt::QueuedConnection);
        return;
    }
    QQuickWindow* owner = Owner();
    if (!owner) {
        SaveFatal(failure);
        EndProcess();
    }
    const QString report = Save(Title(), failure, true);
    ShowAsync(owner, report, false);
}

void OnEscaped(std::exception_ptr failure) {
    SaveFatal(failure);
    EndProcess();
}

void OnUnhandled() {
    if (std::exception_ptr failure = std::current_exception())
        SaveFatal(failure);
    EndProcess();
}

void ShowLastCrashWhenOpen() {
    Dialogs::DialogHost* host = TheState().host;
    QQuickWindow* main = host ? host->MainWindow() : nullptr;
    if (!main)
        return;
    if (main->isVisible()) {
        ShowLastCrash(main);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(main, &QWindow::visibleChanged, main, [main, connection](bool visible) {
        if (!visible)
            return;
        QObject::disconnect(*connection);
        Failures::Guard([main] { ShowLastCrash(main); });
    });
}

void ShowLastCrash(QQuickWindow* owner) {
    if (const std::optional<QString> report = TakeLastCrash())
        ShowAsync(owner, *report, true);
}

}  // namespace Vantrel::Desktop::Diagnostics::CrashHandler
