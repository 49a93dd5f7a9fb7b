#include "QmlProbe.h"

#include "DesktopTestSupport.h"

#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/Views/MenuKeys.h"
#include "Desktop/Views/StatusHub.h"

#include <QDir>
#include <QTest>

namespace Vantrel::Desktop::Tests {

QmlProbe::QmlProbe(QObject* parent)
        : QObject(parent),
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

QObject* QmlProbe::account() { return new ViewModels::AccountViewModel(service_, *store_, this); }

void QmlProbe::setTheme(const QString& variant) const {
    Themes::Theme::Instance().SetRequestedVariant(variant == QStringLiteral("Dark")    ? Themes::ThemeVariant::Dark
                                                  : variant == QStringLiteral("Light") ? Themes::ThemeVariant::Light
                                                                                       : Themes::ThemeVariant::Default);
}

}  // namespace Vantrel::Desktop::Tests
