#pragma once
// The desktop application's user settings, as one immutable record.

#include <QString>

#include <cstddef>
#include <optional>

namespace Vantrel::Desktop::Settings {

// The colour theme. A value read from a file may be outside the three names.
enum class ThemeChoice : int {
    System = 0,  // follow the desktop's light or dark preference
    Light = 1,
    Dark = 2,
};

// "System", "Light" or "Dark"; any other value as its number.
QString ToString(ThemeChoice theme);

struct DesktopSettings {
    // Entra tenant whose Azure SQL databases are listed; none: the signed-in
    // account's home tenant.
    std::optional<QString> TenantId;
    // A JSON rules file chosen in the settings dialog (stored and shown only).
    std::optional<QString> RulesFile;
    // Sign in with the Azure command-line tool's login instead of the browser.
    bool UseAzureCli = false;
    ThemeChoice Theme = ThemeChoice::System;
    // Keep the diagnostics log on.
    bool Diagnostics = false;

    friend bool operator==(const DesktopSettings&, const DesktopSettings&) = default;

    // "DesktopSettings { TenantId = ..., RulesFile = ..., UseAzureCli = False, Theme = System, Diagnostics = False }"
    QString ToString() const;
    size_t Hash() const;
};

}  // namespace Vantrel::Desktop::Settings
