#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    return Testing::RunProgram(runSession,
                               {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("printf %s pw | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
                                               "exec \"$0\" --child \"$2\""),
                                QCoreApplication::applicationFilePath(), keyring, scenario},
                               changes);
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
