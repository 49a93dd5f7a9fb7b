#include "Desktop/Diagnostics/DiagnosticsSwitch.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Settings/SettingsStore.h"

namespace Vantrel::Desktop::Diagnostics::DiagnosticsSwitch {

using Core::Diagnostics::DiagnosticLog;

void Follow(Settings::SettingsStore& store, const std::optional<QString>& folder) {
    Apply(store.Current().Diagnostics, folder);
    QObject::connect(&store, &Settings::SettingsStore::Changed, &store,
                     [&store, folder] { Apply(store.Current().Diagnostics, folder); });
}

void Apply(bool on, const std::optional<QString>& folder) {
    if (on) {
        DiagnosticLog::TurnOn(folder);
        return;
    }
    if (DiagnosticLog::IsOn() && !DiagnosticLog::IsAskedForByEnvironment())
        DiagnosticLog::TurnOff();
}

}  // namespace Vantrel::Desktop::Diagnostics::DiagnosticsSwitch
