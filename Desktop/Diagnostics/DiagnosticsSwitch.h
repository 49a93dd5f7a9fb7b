#pragma once
// Keeps the diagnostics log on or off as the desktop settings say; a log the
// VANTREL_DIAGNOSTICS environment variable asked for stays on.

#include <QString>

#include <optional>

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Desktop::Diagnostics::DiagnosticsSwitch {

// Applies the store's setting now and after every save. `folder`: the logs
// folder (none: the data folder's "logs").
void Follow(Settings::SettingsStore& store, const std::optional<QString>& folder = std::nullopt);

// On: opens the log (a log that is on keeps its file). Off: closes it unless
// the environment variable asks for it.
void Apply(bool on, const std::optional<QString>& folder = std::nullopt);

}  // namespace Vantrel::Desktop::Diagnostics::DiagnosticsSwitch
