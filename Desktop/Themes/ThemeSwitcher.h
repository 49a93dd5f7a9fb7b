#pragma once
// Applies the stored colour theme to the whole application and follows
// every later save of the settings.

#include "Desktop/Settings/DesktopSettings.h"
#include "Desktop/Themes/Theme.h"

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Desktop::Themes::ThemeSwitcher {

// Light and Dark as they are; anything else follows the desktop.
ThemeVariant ToVariant(Settings::ThemeChoice theme);

// Sets the theme's variant from the store now and after every save.
void Follow(Theme& theme, Settings::SettingsStore& store);

}  // namespace Vantrel::Desktop::Themes::ThemeSwitcher
