#pragma once
// The desktop layer's own windows, as requests for the dialog host: the
// yes/no question, the about box, the settings dialog and the crash window.
// Each sets its view model and what Enter and Escape do.

#include "Desktop/Dialogs/DialogHost.h"

#include <QString>
#include <QUrl>

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Desktop::ViewModels {
class IFilePicker;
}

namespace Vantrel::Desktop::Views {

// A file of the Vantrel.Desktop QML module, e.g. "Views/AboutWindow.qml".
QUrl ModuleFile(const QString& relativePath);

namespace ConfirmWindow {
// "Yes" answers true; "No", Enter, Escape and closing answer false.
Dialogs::DialogRequest Request(const QString& question, const QString& detail);
}  // namespace ConfirmWindow

namespace AboutWindow {
// "About " + title, the version, the note and the maker's links; Enter and
// Escape close it.
Dialogs::DialogRequest Request(const QString& title, const QString& note);
}  // namespace AboutWindow

namespace SettingsWindow {
// Saving answers true and closes; Enter saves, Escape and "Cancel" answer
// false and leave the stored settings as they were. "Browse..." picks the
// rules file through `picker` (none: it is disabled).
Dialogs::DialogRequest Request(Settings::SettingsStore& store, ViewModels::IFilePicker* picker = nullptr);
}  // namespace SettingsWindow

namespace CrashWindow {
// The report with buttons to copy it, mail support and open the logs
// folder; Enter and Escape close it.
Dialogs::DialogRequest Request(const QString& title, const QString& report, bool lastTime);
}  // namespace CrashWindow

}  // namespace Vantrel::Desktop::Views
