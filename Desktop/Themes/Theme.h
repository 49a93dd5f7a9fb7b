#pragma once
// The one source of colours, fonts and sizes for every view, as the QML
// singleton "Theme". It follows the requested variant: light, dark, or the
// desktop's own preference (SystemColorScheme), and announces every switch.
//
// Roles of the brushes the shared styles use:
//   chrome     background of header and status bars, row hover
//   line       thin separator lines, card borders, neutral tag background
//   mutedText  muted and column-title text
//   errorText  error text
// The tag colours are the same in light and dark.

#include <qqmlintegration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace Vantrel::Desktop::Themes {

class SystemColorScheme;

// What the application asks for: Default follows the desktop.
enum class ThemeVariant { Default, Light, Dark };

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ Dark NOTIFY Changed)
    Q_PROPERTY(QColor window READ Window NOTIFY Changed)
    Q_PROPERTY(QColor text READ Text NOTIFY Changed)
    Q_PROPERTY(QColor mutedText READ MutedText NOTIFY Changed)
    Q_PROPERTY(QColor line READ Line NOTIFY Changed)
    Q_PROPERTY(QColor chrome READ Chrome NOTIFY Changed)
    Q_PROPERTY(QColor errorText READ ErrorText NOTIFY Changed)
    Q_PROPERTY(QColor accent READ Accent NOTIFY Changed)
    Q_PROPERTY(QColor accentText READ AccentText NOTIFY Changed)
    Q_PROPERTY(QColor accentHover READ AccentHover NOTIFY Changed)
    Q_PROPERTY(QColor accentPressed READ AccentPressed NOTIFY Changed)
    Q_PROPERTY(QColor accentBorder READ AccentBorder NOTIFY Changed)
    Q_PROPERTY(QColor link READ Link NOTIFY Changed)
    Q_PROPERTY(QColor base READ Base NOTIFY Changed)
    Q_PROPERTY(QColor alternateBase READ AlternateBase NOTIFY Changed)
    Q_PROPERTY(QColor button READ Button NOTIFY Changed)
    Q_PROPERTY(QColor light READ Light NOTIFY Changed)
    Q_PROPERTY(QColor midlight READ Midlight NOTIFY Changed)
    Q_PROPERTY(QColor mid READ Mid NOTIFY Changed)
    Q_PROPERTY(QColor shadowColor READ ShadowColor NOTIFY Changed)
    Q_PROPERTY(QColor darkColor READ DarkColor NOTIFY Changed)
    Q_PROPERTY(QColor placeholderText READ PlaceholderText NOTIFY Changed)
    Q_PROPERTY(QColor toolTipBase READ ToolTipBase NOTIFY Changed)
    Q_PROPERTY(QColor transparentWhite READ TransparentWhite CONSTANT)
    Q_PROPERTY(QColor warnBackground READ WarnBackground CONSTANT)
    Q_PROPERTY(QColor warnText READ WarnText CONSTANT)
    Q_PROPERTY(QColor sourceBackground READ SourceBackground CONSTANT)
    Q_PROPERTY(QColor sourceText READ SourceText CONSTANT)
    Q_PROPERTY(QColor failedBackground READ FailedBackground CONSTANT)
    Q_PROPERTY(QColor failedText READ FailedText CONSTANT)
    Q_PROPERTY(QString fontFamily READ FontFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ MonoFamily CONSTANT)
    Q_PROPERTY(int fontSize READ FontSize CONSTANT)
    Q_PROPERTY(int smallFontSize READ SmallFontSize CONSTANT)
    Q_PROPERTY(int headingFontSize READ HeadingFontSize CONSTANT)

public:
    // The process-wide theme; made on first use on the UI thread.
    static Theme& Instance();
    // The QML engine's singleton: the process-wide theme.
    static Theme* create(QQmlEngine* engine, QJSEngine* script);

    ThemeVariant RequestedVariant() const { return requested_; }
    void SetRequestedVariant(ThemeVariant variant);
    SystemColorScheme& System() const { return *system_; }

    bool Dark() const { return dark_; }
    QColor Window() const;
    QColor Text() const;
    QColor MutedText() const;
    QColor Line() const;
    QColor Chrome() const;
    QColor ErrorText() const;
    QColor Accent() const;
    QColor AccentText() const;
    QColor AccentHover() const;
    QColor AccentPressed() const;
    QColor AccentBorder() const;
    QColor Link() const;
    QColor Base() const;
    QColor AlternateBase() const;
    QColor Button() const;
    QColor Light() const;
    QColor Midlight() const;
    QColor Mid() const;
    QColor ShadowColor() const;
    QColor DarkColor() const;
    QColor PlaceholderText() const;
    QColor ToolTipBase() const;
    static QColor TransparentWhite() { return QColor(255, 255, 255, 0); }
    static QColor WarnBackground() { return QColor(0xD9, 0xA3, 0x00); }
    static QColor WarnText() { return QColor(0, 0, 0); }
    static QColor SourceBackground() { return QColor(0x2E, 0x9E, 0x4F); }
    static QColor SourceText() { return QColor(255, 255, 255); }
    static QColor FailedBackground() { return QColor(0xD6, 0x45, 0x45); }
    static QColor FailedText() { return QColor(255, 255, 255); }

    // Inter when installed, else the system's font.
    QString FontFamily() const;
    // The first installed of "Cascadia Mono, Consolas, Menlo, DejaVu Sans
    // Mono", else the system's fixed font.
    QString MonoFamily() const;
    int FontSize() const { return 14; }
    int SmallFontSize() const { return 12; }
    int HeadingFontSize() const { return 20; }

    // An icon's image address in `color`, for Image.source.
    Q_INVOKABLE QUrl icon(const QString& key, const QColor& color) const;
    // The colours of a tag in light or dark: "" (neutral), "warn",
    // "differs", "source", "target" or "failed". Views pass Theme.dark, so
    // that the binding follows a switch.
    Q_INVOKABLE QColor tagBackground(const QString& kind, bool dark) const;
    Q_INVOKABLE QColor tagText(const QString& kind, bool dark) const;

    // The first of `families` that is installed; the system's fixed font
    // when none is.
    static QString FirstInstalled(const QStringList& families);

signals:
    void Changed();

private:
    Theme();
    void Update();

    SystemColorScheme* system_;
    ThemeVariant requested_ = ThemeVariant::Default;
    bool dark_ = false;
};

}  // namespace Vantrel::Desktop::Themes
