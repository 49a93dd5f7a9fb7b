#include "Desktop/Themes/SystemColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace Vantrel::Desktop::Themes {
namespace {

const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString Group = QStringLiteral("org.freedesktop.appearance");
const QString Key = QStringLiteral("color-scheme");

// The portal's older Read wraps the value in one or two more variants.
QVariant Unwrap(QVariant value) {
    for (int depth = 0;
         depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

SystemColorScheme::SystemColorScheme(QObject* parent, QString service) : QObject(parent), service_(std::move(service)) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument types must be known by name before the bus can
    // match the signal to it; nothing else in a fresh process names them.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(service_, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
    Ask(QStringLiteral("ReadOne"));
}

SystemColorScheme::Preference SystemColorScheme::FromPortalValue(const QVariant& value) {
    const QVariant inner = Unwrap(value);
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    if (!ok || (inner.userType() != QMetaType::UInt && inner.userType() != QMetaType::Int))
        return Preference::None;
    if (number == 1)
        return Preference::Dark;
    if (number == 2)
        return Preference::Light;
    return Preference::None;
}

bool SystemColorScheme::PaletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

bool SystemColorScheme::PrefersDark() const {
    if (portal_ != Preference::None)
        return portal_ == Preference::Dark;
    return PaletteIsDark();
}

void SystemColorScheme::Ask(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, PortalPath, SettingsInterface, method);
    call << Group << Key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            // Portals before version 2 know only Read.
            if (method == QStringLiteral("ReadOne") && reply.error().type() == QDBusError::UnknownMethod)
                Ask(QStringLiteral("Read"));
            return;
        }
        SetPortal(FromPortalValue(reply.value().variant()));
    });
}

void SystemColorScheme::OnSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == Group && key == Key)
        SetPortal(FromPortalValue(value.variant()));
}

void SystemColorScheme::SetPortal(Preference preference) {
    const bool before = PrefersDark();
    portal_ = preference;
    if (PrefersDark() != before)
        emit Changed();
}

bool SystemColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        portal_ == Preference::None)
        emit Changed();
    return QObject::eventFilter(watched, event);
}

}  // namespace Vantrel::Desktop::Themes
