#include "Desktop/Themes/Theme.h"

#include "Desktop/Themes/SystemColorScheme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace Vantrel::Desktop::Themes {
namespace {

// Both modes' colours side by side: light first, dark second.
QColor Pick(bool dark, QRgb light, QRgb darkColor) { return QColor::fromRgba(dark ? darkColor : light); }

}  // namespace

Theme& Theme::Instance() {
    static Theme* const theme = new Theme();
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = &Instance();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

Theme::Theme() : system_(new SystemColorScheme(this)) {
    connect(system_, &SystemColorScheme::Changed, this, &Theme::Update);
    dark_ = system_->PrefersDark();
}

void Theme::SetRequestedVariant(ThemeVariant variant) {
    requested_ = variant;
    Update();
}

void Theme::Update() {
    const bool dark =
        requested_ == ThemeVariant::Dark || (requested_ == ThemeVariant::Default && system_->PrefersDark());
    if (dark == dark_)
        return;
    dark_ = dark;
    emit Changed();
}

QColor Theme::Window() const { return Pick(dark_, 0xFFFAFAFA, 0xFF202020); }
QColor Theme::Text() const { return Pick(dark_, 0xFF1B1B1B, 0xFFF2F2F2); }
QColor Theme::MutedText() const { return Pick(dark_, 0xFF5E5E5E, 0xFFA8A8A8); }
QColor Theme::Line() const { return Pick(dark_, 0x33000000, 0x33FFFFFF); }
QColor Theme::Chrome() const { return Pick(dark_, 0xFFF0F0F0, 0xFF2B2B2B); }
QColor Theme::ErrorText() const { return Pick(dark_, 0xFFC50500, 0xFFFF99A4); }
QColor Theme::Accent() const { return Pick(dark_, 0xFF005FB8, 0xFF60CDFF); }
QColor Theme::AccentText() const { return Pick(dark_, 0xFFFFFFFF, 0xFF000000); }
QColor Theme::Link() const { return Pick(dark_, 0xFF005FB8, 0xFF60CDFF); }
QColor Theme::Base() const { return Pick(dark_, 0xFFFFFFFF, 0xFF2A2A2A); }
QColor Theme::AlternateBase() const { return Pick(dark_, 0xFFF5F5F5, 0xFF262626); }
QColor Theme::Button() const { return Pick(dark_, 0xFFF7F7F7, 0xFF383838); }
QColor Theme::Light() const { return Pick(dark_, 0xFFFFFFFF, 0xFF4A4A4A); }
QColor Theme::Midlight() const { return Pick(dark_, 0xFFEAEAEA, 0xFF424242); }
QColor Theme::Mid() const { return Pick(dark_, 0xFFBDBDBD, 0xFF555555); }
QColor Theme::ShadowColor() const { return Pick(dark_, 0xFF8A8A8A, 0xFF000000); }
QColor Theme::DarkColor() const { return Pick(dark_, 0xFFA0A0A0, 0xFF1A1A1A); }
QColor Theme::PlaceholderText() const { return Pick(dark_, 0xFF8A8A8A, 0xFF8C8C8C); }
QColor Theme::ToolTipBase() const { return Pick(dark_, 0xFFFFFFFF, 0xFF2B2B2B); }

QString Theme::FontFamily() const {
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Inter"))
                                      ? QStringLiteral("Inter")
                                      : QGuiApplication::font().family();
    return family;
}

QString Theme::MonoFamily() const {
    static const QString family = FirstInstalled({QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"),
                                                  QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono")});
    return family;
}

QString Theme::FirstInstalled(const QStringList& families) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QUrl Theme::icon(const QString& key, const QColor& color) const {
    return QUrl(QStringLiteral("image://vantrel/") + key + u'/' + color.name(QColor::HexArgb).mid(1));
}

QColor Theme::tagBackground(const QString& kind) const {
    if (kind == u"warn" || kind == u"differs")
        return WarnBackground();
    if (kind == u"source")
        return SourceBackground();
    if (kind == u"target" || kind == u"failed")
        return FailedBackground();
    return Line();
}

QColor Theme::tagText(const QString& kind) const {
    if (kind == u"warn" || kind == u"differs")
        return WarnText();
    if (kind == u"source")
        return SourceText();
    if (kind == u"target" || kind == u"failed")
        return FailedText();
    return Text();
}

}  // namespace Vantrel::Desktop::Themes
