#pragma once
// Whether the desktop prefers dark colours: the XDG desktop portal's
// "color-scheme" setting over D-Bus, followed live; without a portal or
// without a preference there, the lightness of the application palette.

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace Vantrel::Desktop::Themes {

class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    // The portal's answer: 0 no preference, 1 dark, 2 light.
    enum class Preference { None = 0, Dark = 1, Light = 2 };

    // `service`: the portal's bus name (tests run one of their own).
    explicit SystemColorScheme(QObject* parent = nullptr,
                               QString service = QStringLiteral("org.freedesktop.portal.Desktop"));

    bool PrefersDark() const;
    Preference PortalPreference() const { return portal_; }

    // The portal value to a preference; anything unknown is None.
    static Preference FromPortalValue(const QVariant& value);
    // Dark text on a light window or the other way round.
    static bool PaletteIsDark();

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OnSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void Ask(const QString& method);
    void SetPortal(Preference preference);

    QString service_;
    Preference portal_ = Preference::None;
};

}  // namespace Vantrel::Desktop::Themes
