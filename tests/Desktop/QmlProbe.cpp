#include "QmlProbe.h"

#include "DesktopTestSupport.h"

#include "Core/Identity/AccountCredential.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/Themes/ThemeSwitcher.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/Views/MenuKeys.h"
#include "Desktop/Views/StatusHub.h"
#include "Desktop/Views/Windows.h"

#include <QDir>
#include <QTest>

namespace Vantrel::Desktop::Tests {

QmlProbe::QmlProbe(QQmlEngine& engine, QObject* parent)
        : QObject(parent),
          engine_(engine),
          host_(std::make_unique<Dialogs::DialogHost>(engine)),
          store_(
              std::make_unique<Settings::SettingsStore>(QDir::temp().filePath(QStringLiteral("unused-desktop.json")))),
          service_(std::make_shared<FakeSignInService>()) {}

QmlProbe::~QmlProbe() = default;

bool QmlProbe::busyCursor(QQuickWindow* window) const { return window && window->cursor().shape() == Qt::BusyCursor; }

int QmlProbe::showing(QQuickWindow* window) const { return window ? Views::StatusHub::Of(window)->Showing() : -1; }

QString QmlProbe::message(QQuickWindow* window) const {
    return window ? Views::StatusHub::Of(window)->Message() : QString();
}

void QmlProbe::keyClick(QQuickWindow* window, int key, int modifiers) const {
    QTest::keyClick(window, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
}

void QmlProbe::attachMenuKeys(QQuickWindow* window) const { Views::MenuKeys::Attach(window); }

QObject* QmlProbe::command(const QString& name, bool canRun) {
    runs_[name] = 0;
    return ViewModels::Command::Make(
        this, [this, name] { ++runs_[name]; }, [canRun] { return canRun; });
}

int QmlProbe::runs(const QString& name) const {
    const auto found = runs_.find(name);
    return found == runs_.end() ? -1 : found->second;
}

QObject* QmlProbe::account() {
    return new ViewModels::AccountViewModel(std::make_shared<Core::Identity::AccountCredential>(service_), *store_, this);
}

void QmlProbe::setTheme(const QString& variant) const {
    Themes::Theme::Instance().SetRequestedVariant(variant == QStringLiteral("Dark")    ? Themes::ThemeVariant::Dark
                                                  : variant == QStringLiteral("Light") ? Themes::ThemeVariant::Light
                                                                                       : Themes::ThemeVariant::Default);
}

QObject* QmlProbe::openConfirm(QQuickWindow* owner, const QString& question, const QString& detail) {
    return host_->Open(Views::ConfirmWindow::Request(question, detail), owner);
}

QObject* QmlProbe::openAbout(QQuickWindow* owner) {
    return host_->Open(Views::AboutWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("A note.")),
                       owner);
}

QObject* QmlProbe::openCrash(QQuickWindow* owner, bool lastTime) {
    return host_->Open(
        Views::CrashWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("The report.\n"), lastTime),
        owner);
}

QObject* QmlProbe::openSettings(QQuickWindow* owner) {
    return host_->Open(Views::SettingsWindow::Request(DialogSettings()), owner);
}

QQuickWindow* QmlProbe::windowOf(QObject* session) const {
    auto* dialog = qobject_cast<Dialogs::DialogSession*>(session);
    return dialog ? dialog->Window() : nullptr;
}

void QmlProbe::saveSettings(const QString& theme) {
    Settings::DesktopSettings settings = DialogSettings().Current();
    settings.Theme = theme == QStringLiteral("Light")  ? Settings::ThemeChoice::Light
                     : theme == QStringLiteral("Dark") ? Settings::ThemeChoice::Dark
                                                       : Settings::ThemeChoice::System;
    DialogSettings().Save(settings);
}

QString QmlProbe::storedTheme() { return Settings::ToString(DialogSettings().Current().Theme); }

Settings::SettingsStore& QmlProbe::DialogSettings() {
    if (!settings_) {
        settings_ = std::make_unique<Settings::SettingsStore>(
            QDir(settingsFolder_.path()).filePath(QStringLiteral("desktop.json")));
        Themes::ThemeSwitcher::Follow(Themes::Theme::Instance(), *settings_);
    }
    return *settings_;
}

}  // namespace Vantrel::Desktop::Tests
