#pragma once
// What the Qt Quick tests ask of C++: a window's cursor and status hub,
// key presses sent to any window, menu keys, commands that count their
// runs, an account view model over a fake service, the theme's variant, and
// the layer's dialogs opened through the dialog host over a settings store
// that the theme follows.

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <QTemporaryDir>

#include <map>
#include <memory>

class QQmlEngine;

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Testing {
class FakeSignInService;
}

namespace Vantrel::Desktop::Tests {

class QmlProbe : public QObject {
    Q_OBJECT

public:
    explicit QmlProbe(QQmlEngine& engine, QObject* parent = nullptr);
    ~QmlProbe() override;

    // True while the window shows the busy cursor.
    Q_INVOKABLE bool busyCursor(QQuickWindow* window) const;
    // The hub's count of showing busy notes, its busy text and message.
    Q_INVOKABLE int showing(QQuickWindow* window) const;
    Q_INVOKABLE QString message(QQuickWindow* window) const;

    Q_INVOKABLE void keyClick(QQuickWindow* window, int key, int modifiers = 0) const;
    Q_INVOKABLE void attachMenuKeys(QQuickWindow* window) const;

    // A command that counts its runs under `name` and can run when `canRun`.
    Q_INVOKABLE QObject* command(const QString& name, bool canRun);
    Q_INVOKABLE int runs(const QString& name) const;

    // A fresh account view model over a fake service (signed out).
    Q_INVOKABLE QObject* account();

    // "Light", "Dark" or "Default".
    Q_INVOKABLE void setTheme(const QString& variant) const;

    // The layer's dialogs, opened over `owner`; each gives its
    // DialogSession, whose Closed(answer) signal tells the answer.
    Q_INVOKABLE QObject* openConfirm(QQuickWindow* owner, const QString& question, const QString& detail);
    Q_INVOKABLE QObject* openAbout(QQuickWindow* owner);
    Q_INVOKABLE QObject* openCrash(QQuickWindow* owner, bool lastTime);
    Q_INVOKABLE QObject* openSettings(QQuickWindow* owner);
    Q_INVOKABLE QQuickWindow* windowOf(QObject* session) const;
    // The settings the dialog edits, saved as if by the dialog: `theme` is
    // "Light", "Dark" or "System". The theme follows these settings from
    // the first call on.
    Q_INVOKABLE void saveSettings(const QString& theme);
    Q_INVOKABLE QString storedTheme();

private:
    Settings::SettingsStore& DialogSettings();

    QQmlEngine& engine_;
    std::unique_ptr<Dialogs::DialogHost> host_;
    QTemporaryDir settingsFolder_;
    std::unique_ptr<Settings::SettingsStore> settings_;
    std::map<QString, int> runs_;
    std::unique_ptr<Settings::SettingsStore> store_;
    std::shared_ptr<Testing::FakeSignInService> service_;
};

}  // namespace Vantrel::Desktop::Tests
