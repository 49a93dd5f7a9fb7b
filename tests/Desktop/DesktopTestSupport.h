#pragma once
// Shared helpers of the desktop tests: files, waiting on the event loop,
// child runs of this test program, a QML engine set up for the module, and
// the fake sign-in service.

#include "tests/support/fixtures/ChildScenarios.h"
#include "tests/support/fixtures/FakeSignInService.h"

#include <QByteArray>
#include <QFuture>
#include <QQmlEngine>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

class QQuickWindow;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE

namespace Vantrel::Desktop::Tests {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Runs the event loop until `done` holds; false after `timeout`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Runs the event loop until the future has finished.
template <class T>
bool WaitFor(const QFuture<T>& future) {
    return WaitUntil([&] { return future.isFinished(); });
}

// Child runs of this test program: the shared child scenarios.
using Testing::ChildResult;
using Testing::RunChild;

// A QML engine that knows the Vantrel.Desktop module.
std::unique_ptr<QQmlEngine> MakeEngine();
// A plain visible window made from QML text (the main window of a test).
QQuickWindow* MakeWindow(QQmlEngine& engine, const QByteArray& qml = {});

// Waits until the window shows and has settled, and saves what it shows as
// a PNG file; prints the path and size. Throws when it cannot.
void SaveShot(QQuickWindow* window, const QString& path);

// True when the process runs as root (file modes do not keep it out).
bool RunsAsRoot();

// The fake sign-in service and credential the suites share.
using Testing::FakeCredential;
using Testing::FakeSignInService;

}  // namespace Vantrel::Desktop::Tests
