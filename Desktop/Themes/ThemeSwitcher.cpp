#include "Desktop/Themes/ThemeSwitcher.h"

#include "Desktop/Settings/SettingsStore.h"

namespace Vantrel::Desktop::Themes::ThemeSwitcher {

ThemeVariant ToVariant(Settings::ThemeChoice theme) {
    switch (theme) {
    case Settings::ThemeChoice::Light: return ThemeVariant::Light;
    case Settings::ThemeChoice::Dark: return ThemeVariant::Dark;
    default: return ThemeVariant::Default;
    }
}

void Follow(Theme& theme, Settings::SettingsStore& store) {
    theme.SetRequestedVariant(ToVariant(store.Current().Theme));
    QObject::connect(&store, &Settings::SettingsStore::Changed, &theme,
                     [&theme, &store] { theme.SetRequestedVariant(ToVariant(store.Current().Theme)); });
}

}  // namespace Vantrel::Desktop::Themes::ThemeSwitcher
