#pragma once
// What happens to a failure nobody handled.
//
// - Caught at a command or continuation boundary on the UI thread
//   (OnScreenError, through Failures::Report): the report is saved as a crash
//   file and shown in a crash window over the current window, and the
//   application goes on. With no window open there is nothing to go on with:
//   the report is saved with a pointer for the next start, and the process
//   ends.
// - Escaped into the event loop (OnEscaped, from DesktopApplication::notify)
//   or ended the process on any thread (OnUnhandled, from std::terminate):
//   going on there would be undefined, so the report is saved with a pointer
//   and the process ends.
// - A background task that failed unseen (Async::Forget) is only logged
//   under "Task" (Failures::Unobserved).
// - At the next start, once the main window shows, the pointed-to report is
//   shown in a crash window and the pointer is removed. A pointer is followed
//   only to a crash file of reasonable size directly inside the logs folder.

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QQuickWindow;

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
struct DialogRequest;
}  // namespace Vantrel::Desktop::Dialogs

namespace Vantrel::Desktop::Diagnostics::CrashHandler {

// The exit code of a process ended by a failure.
inline constexpr int CrashExitCode = 70;
// Crash files longer than this are not shown.
inline constexpr std::int64_t MaxReportSize = 1024 * 1024;

// The crash window for a report (Views::CrashWindow::Request): `lastTime`
// when the report is of a crash that closed the previous run.
using CrashWindow = std::function<Dialogs::DialogRequest(const QString& title, const QString& report, bool lastTime)>;

// Keeps the title, takes over Failures::Report and std::terminate, and
// queues the showing of the previous run's report on the UI thread. Crash
// windows are opened by `host` from the requests `window` makes.
void Attach(const QString& title, Dialogs::DialogHost& host, CrashWindow window);

// Builds the report, saves it as a crash file and, when the application will
// not go on, leaves the pointer to it. Gives the report.
QString Save(const QString& title, std::exception_ptr failure, bool keptRunning,
             const std::optional<QString>& folder = std::nullopt);

// The report the pointer names, once: the pointer is removed whatever it
// held. None when there is no pointer or it does not name a crash file of
// at most MaxReportSize bytes directly inside the logs folder.
std::optional<QString> TakeLastCrash(const std::optional<QString>& folder = std::nullopt);

// "last-crash-" + the application's name + ".txt" in the logs folder.
QString LastCrashFile(const std::optional<QString>& folder = std::nullopt);

// The window a crash window goes over: the dialog host's owner.
QQuickWindow* Owner();

// Shows one crash window over `owner` and finishes when it closes; nothing
// while another crash window is open.
QFuture<void> ShowAsync(QQuickWindow* owner, const QString& report, bool lastTime);
bool IsShowing();

// The three ways in; see above.
void OnScreenError(std::exception_ptr failure);
[[noreturn]] void OnEscaped(std::exception_ptr failure);
[[noreturn]] void OnUnhandled();

// Shows the previous run's report over the main window once it is visible.
void ShowLastCrashWhenOpen();
void ShowLastCrash(QQuickWindow* owner);

}  // namespace Vantrel::Desktop::Diagnostics::CrashHandler
