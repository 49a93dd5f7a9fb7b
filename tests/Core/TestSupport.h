#pragma once
// Shared helpers of the Core tests: environment overrides, temporary
// folders, child runs of this test program and file reading.

#include "tests/support/fixtures/ChildScenarios.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace Vantrel::Core::Tests {

// Sets (or, with nothing, removes) an environment variable for the life of
// the object and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QString>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

// Child runs of this test program: the shared child scenarios.
using Testing::ChildResult;
using Testing::RegisterChild;
using Testing::RunChild;

// Runs the child scenario inside a D-Bus session and an unlocked
// gnome-keyring of its own (fresh HOME, XDG_RUNTIME_DIR and XDG_DATA_HOME, no
// display), so that it may lock or break that keyring without disturbing the
// session the tests share. Nothing when dbus-run-session or
// gnome-keyring-daemon is missing.
std::optional<ChildResult> RunChildInPrivateKeyring(const QString& scenario,
                                                    const std::map<QString, std::optional<QString>>& environment);

QString ReadText(const QString& path);
QStringList ReadLines(const QString& path);  // without the final empty line
void WriteText(const QString& path, const QByteArray& content);
QStringList FileNames(const QString& folder);  // sorted

}  // namespace Vantrel::Core::Tests
