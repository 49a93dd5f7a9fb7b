#include "Desktop/Themes/Theme.h"

#include "Desktop/Themes/SystemColorScheme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace Vantrel::Desktop::Themes {
namespace {

// One role's colour in light and in dark mode.
struct Role {
    QRgb light;
    QRgb dark;
};

constexpr Role WindowRole{0xFFFAFAFA, 0xFF202020};
constexpr Role TextRole{0xFF1B1B1B, 0xFFF2F2F2};
constexpr Role MutedTextRole{0xFF5E5E5E, 0xFFA8A8A8};
constexpr Role LineRole{0x33000000, 0x33FFFFFF};
constexpr Role ChromeRole{0xFFF0F0F0, 0xFF2B2B2B};
constexpr Role ErrorTextRole{0xFFC50500, 0xFFFF99A4};
constexpr Role AccentRole{0xFF005FB8, 0xFF60CDFF};
constexpr Role AccentTextRole{0xFFFFFFFF, 0xFF000000};
constexpr Role AccentHoverRole{0xFF1A70C2, 0xFF7DD6FF};
constexpr Role AccentPressedRole{0xFF004F9C, 0xFF48B8EC};
constexpr Role AccentBorderRole{0xFF004A8F, 0xFF3FA6D8};
constexpr Role LinkRole{0xFF005FB8, 0xFF60CDFF};
constexpr Role BaseRole{0xFFFFFFFF, 0xFF363636};
constexpr Role AlternateBaseRole{0xFFF5F5F5, 0xFF262626};
constexpr Role ButtonRole{0xFFF7F7F7, 0xFF383838};
constexpr Role LightRole{0xFFFFFFFF, 0xFF4A4A4A};
constexpr Role MidlightRole{0xFFEAEAEA, 0xFF424242};
constexpr Role MidRole{0xFFBDBDBD, 0xFF555555};
constexpr Role ShadowRole{0xFF8A8A8A, 0xFF000000};
constexpr Role DarkRole{0xFFA0A0A0, 0xFF1A1A1A};
constexpr Role PlaceholderRole{0xFF8A8A8A, 0xFF8C8C8C};
constexpr Role ToolTipBaseRole{0xFFFFFFFF, 0xFF2B2B2B};

QColor Pick(bool dark, Role role) { return QColor::fromRgba(dark ? role.dark : role.light); }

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

QColor Theme::Window() const { return Pick(dark_, WindowRole); }
QColor Theme::Text() const { return Pick(dark_, TextRole); }
QColor Theme::MutedText() const { return Pick(dark_, MutedTextRole); }
QColor Theme::Line() const { return Pick(dark_, LineRole); }
QColor Theme::Chrome() const { return Pick(dark_, ChromeRole); }
QColor Theme::ErrorText() const { return Pick(dark_, ErrorTextRole); }
QColor Theme::Accent() const { return Pick(dark_, AccentRole); }
QColor Theme::AccentText() const { return Pick(dark_, AccentTextRole); }
QColor Theme::AccentHover() const { return Pick(dark_, AccentHoverRole); }
QColor Theme::AccentPressed() const { return Pick(dark_, AccentPressedRole); }
QColor Theme::AccentBorder() const { return Pick(dark_, AccentBorderRole); }
QColor Theme::Link() const { return Pick(dark_, LinkRole); }
QColor Theme::Base() const { return Pick(dark_, BaseRole); }
QColor Theme::AlternateBase() const { return Pick(dark_, AlternateBaseRole); }
QColor Theme::Button() const { return Pick(dark_, ButtonRole); }
QColor Theme::Light() const { return Pick(dark_, LightRole); }
QColor Theme::Midlight() const { return Pick(dark_, MidlightRole); }
QColor Theme::Mid() const { return Pick(dark_, MidRole); }
QColor Theme::ShadowColor() const { return Pick(dark_, ShadowRole); }
QColor Theme::DarkColor() const { return Pick(dark_, DarkRole); }
QColor Theme::PlaceholderText() const { return Pick(dark_, PlaceholderRole); }
QColor Theme::ToolTipBase() const { return Pick(dark_, ToolTipBaseRole); }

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

QColor Theme::tagBackground(const QString& kind, bool dark) const {
    if (kind == u"warn" || kind == u"differs")
        return WarnBackground();
    if (kind == u"source")
        return SourceBackground();
    if (kind == u"target" || kind == u"failed")
        return FailedBackground();
    return Pick(dark, LineRole);
}

QColor Theme::tagText(const QString& kind, bool dark) const {
    if (kind == u"warn" || kind == u"differs")
        return WarnText();
    if (kind == u"source")
        return SourceText();
    if (kind == u"target" || kind == u"failed")
        return FailedText();
    return Pick(dark, TextRole);
}

}  // namespace Vantrel::Desktop::Themes
