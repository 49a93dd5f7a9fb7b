#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace Vantrel::Core::Tests {

ScopedEnv::ScopedEnv(const char* name, const std::optional<QString>& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
        old_ = qgetenv(name);
    if (value)
        qputenv(name, value->toUtf8());
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        qputenv(name_.constData(), *old_);
    else
        qunsetenv(name_.constData());
}

namespace {

QProcessEnvironment Changed(QProcessEnvironment env, const std::map<QString, std::optional<QString>>& changes) {
    for (const auto& [name, value] : changes) {
        if (value)
            env.insert(name, *value);
        else
            env.remove(name);
    }
    return env;
}

ChildResult Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(program, arguments);
    if (!child.waitForStarted(-1) || !child.waitForFinished(120'000))
        throw std::runtime_error("The child test process did not run.");
    ChildResult result;
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.output = QString::fromUtf8(child.readAllStandardOutput());
    result.errors = QString::fromUtf8(child.readAllStandardError());
    return result;
}

}  // namespace

ChildResult RunChild(const QString& scenario, const std::map<QString, std::optional<QString>>& environment) {
    return Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), scenario},
               Changed(QProcessEnvironment::systemEnvironment(), environment));
}

std::optional<ChildResult> RunChildInPrivateKeyring(const QString& scenario,
                                                    const std::map<QString, std::optional<QString>>& environment) {
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (runSession.isEmpty() || keyring.isEmpty())
        return std::nullopt;
    QTemporaryDir session;
    if (!session.isValid())
        throw std::runtime_error("No temporary folder for a private session.");
    std::map<QString, std::optional<QString>> changes{{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), std::nullopt},
                                                      {QStringLiteral("DISPLAY"), std::nullopt},
                                                      {QStringLiteral("WAYLAND_DISPLAY"), std::nullopt}};
    for (const char* sub : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
        const QString folder = QDir(session.path()).filePath(QString::fromLatin1(sub));
        if (!QDir().mkpath(folder))
            throw std::runtime_error("No folder for a private session.");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        changes[QString::fromLatin1(sub)] = folder;
    }
    for (const auto& [name, value] : environment)
        changes[name] = value;
    return Run(runSession,
               {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("printf %s pw | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
                               "exec \"$0\" --child \"$2\""),
                QCoreApplication::applicationFilePath(), keyring, scenario},
               Changed(QProcessEnvironment::systemEnvironment(), changes));
}

std::map<std::string, ChildScenario>& ChildScenarios() {
    static std::map<std::string, ChildScenario> scenarios;
    return scenarios;
}

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

QStringList ReadLines(const QString& path) {
    QStringList lines = ReadText(path).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteText(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("Could not write " + path.toStdString());
}

QStringList FileNames(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

}  // namespace Vantrel::Core::Tests
