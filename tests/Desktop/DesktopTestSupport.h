#pragma once
// Shared helpers of the desktop tests: files, waiting on the event loop,
// child runs of this test program, a QML engine set up for the module, and
// a fake sign-in service.

#include "Core/Identity/ISignInService.h"

#include <QByteArray>
#include <QFuture>
#include <QQmlEngine>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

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

// Runs the test ChildScenario.<scenario> of this program in a process of
// its own, with environment changes; gives its exit code and everything it
// printed. Crash scenarios end their process, so they run this way.
struct ChildResult {
    int ExitCode = -1;
    QString Output;
};
ChildResult RunChild(const std::string& scenario, const std::map<std::string, std::string>& environment = {});
// True inside such a child; a scenario skips itself otherwise.
bool InChild();

// A QML engine that knows the Vantrel.Desktop module.
std::unique_ptr<QQmlEngine> MakeEngine();
// A plain visible window made from QML text (the main window of a test).
QQuickWindow* MakeWindow(QQmlEngine& engine, const QByteArray& qml = {});

// Waits until the window shows and has settled, and saves what it shows as
// a PNG file; prints the path and size. Throws when it cannot.
void SaveShot(QQuickWindow* window, const QString& path);

// True when the process runs as root (file modes do not keep it out).
bool RunsAsRoot();

// A sign-in service whose answers the test sets and whose blocking calls
// wait until the test lets them go or their stop token fires.
class FakeSignInService : public Core::Identity::ISignInService {
public:
    std::shared_ptr<Core::Identity::TokenCredential> GetCredential(bool useAzureCli, std::stop_token stop) override;
    Core::Identity::SignInAccount SignIn(std::stop_token stop) override;
    std::optional<Core::Identity::SignInAccount> GetAccount(std::stop_token stop) override;
    bool SignOut() override;

    // What the calls give or throw.
    std::optional<Core::Identity::SignInAccount> remembered;
    Core::Identity::SignInAccount signInAccount{QStringLiteral("jane.doe@contoso.example"), QStringLiteral("tenant-a")};
    std::function<void()> signInFailure;      // throws, when set
    std::function<void()> credentialFailure;  // throws, when set
    // While set, SignIn and GetCredential wait for Release() or their stop.
    std::atomic<bool> holdSignIn{false};
    std::atomic<bool> holdCredential{false};
    void Release();

    std::atomic<int> signInCalls{0};
    std::atomic<int> credentialCalls{0};
    std::atomic<int> signOutCalls{0};
    std::atomic<bool> lastUseAzureCli{false};
    // Set once a held call has started waiting.
    std::atomic<bool> signInWaiting{false};
    std::atomic<bool> credentialWaiting{false};

private:
    void Hold(std::atomic<bool>& hold, std::atomic<bool>& waiting, std::stop_token stop);

    std::mutex lock_;
    std::condition_variable_any released_;
};

// A credential that gives one fixed token.
class FakeCredential : public Core::Identity::TokenCredential {
public:
    Core::Identity::AccessToken GetToken(const Core::Identity::TokenRequestContext&, std::stop_token) override {
        return {QStringLiteral("token"), {}};
    }
};

}  // namespace Vantrel::Desktop::Tests
