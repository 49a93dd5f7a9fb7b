#include "Desktop/ViewModels/SettingsViewModel.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Diagnostics/LogsFolder.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Settings/StoreFile.h"
#include "Desktop/ViewModels/IFilePicker.h"

#include <QFileInfo>
#include <QWindow>

#include <array>

namespace Vantrel::Desktop::ViewModels {

using Settings::ThemeChoice;

namespace {

// ThemeIndex's entries, in the order of ThemeNames.
constexpr std::array<ThemeChoice, 3> Themes{ThemeChoice::Light, ThemeChoice::Dark, ThemeChoice::System};

int IndexOf(ThemeChoice theme) {
    for (int i = 0; i < static_cast<int>(Themes.size()); ++i) {
        if (Themes[static_cast<size_t>(i)] == theme)
            return i;
    }
    return -1;
}

}  // namespace

SettingsViewModel::SettingsViewModel(Settings::SettingsStore& store, IFilePicker* picker, QObject* parent)
        : ViewModelBase(parent), store_(store), picker_(picker) {
    const Settings::DesktopSettings current = store.Current();
    tenantId_ = current.TenantId.value_or(QStringLiteral(""));
    rulesFile_ = current.RulesFile.value_or(QStringLiteral(""));
    useAzureCli_ = current.UseAzureCli;
    themeIndex_ = IndexOf(current.Theme);
    diagnostics_ = current.Diagnostics;
    save_ = Command::Make(this, [this] { Save(); });
    openLogs_ = Command::Make(this, [this] { Diagnostics::LogsFolder::OpenAsync(window_); });
    browse_ = Command::Make(
        this,
        [this] {
            FilePickerRequest request;
            request.Title = Texts().value(QStringLiteral("browseTitle")).toString();
            request.NameFilters = RulesFileFilters();
            Core::Async::Handle(picker_->PickOpenAsync(request), this, [this](const QFuture<QString>& picked) {
                const QString path = Core::Async::ResultOf(picked);
                if (!path.isNull())
                    SetRulesFile(path);
            });
        },
        [this] { return picker_ != nullptr; });
}

QStringList SettingsViewModel::ThemeNames() {
    return {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")};
}

QString SettingsViewModel::LogsFolder() const { return Core::Diagnostics::DiagnosticLog::LogsFolder(); }

QStringList SettingsViewModel::RulesFileFilters() const { return {QStringLiteral("Rules file (*.json)")}; }

QVariantMap SettingsViewModel::Texts() const {
    return {
        {QStringLiteral("title"), QStringLiteral("Settings")},
        {QStringLiteral("tenant"), QStringLiteral("Tenant")},
        {QStringLiteral("tenantPlaceholder"), QStringLiteral("Your home tenant")},
        {QStringLiteral("tenantHelp"),
         QStringLiteral("The tenant whose Azure SQL databases are listed. Leave empty for your home tenant.")},
        {QStringLiteral("rulesFile"), QStringLiteral("Rules file")},
        {QStringLiteral("rulesFilePlaceholder"), QStringLiteral("None")},
        {QStringLiteral("browse"), QStringLiteral("Browse...")},
        {QStringLiteral("browseTitle"), QStringLiteral("Choose a vantrel.json rules file")},
        {QStringLiteral("rulesFileHelp"),
         QStringLiteral("A vantrel.json file. Only its path is kept, with your settings.")},
        {QStringLiteral("theme"), QStringLiteral("Theme")},
        {QStringLiteral("themeHelp"), QStringLiteral("System follows your computer's light or dark setting.")},
        {QStringLiteral("useAzureCli"), QStringLiteral("Use az login")},
        {QStringLiteral("useAzureCliHelp"),
         QStringLiteral("Sign in through your existing az login instead of the browser.")},
        {QStringLiteral("diagnostics"), QStringLiteral("Write a diagnostics log")},
        {QStringLiteral("diagnosticsHelp"),
         QStringLiteral("A debug log of what Vantrel does, for finding out why something went wrong. Passwords, "
                        "connection strings, tokens and your data are never written. The last ten logs, and any crash "
                        "reports, are kept in the logs folder.")},
        {QStringLiteral("openLogsFolder"), QStringLiteral("Open logs folder")},
        {QStringLiteral("save"), QStringLiteral("Save")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
    };
}

void SettingsViewModel::Save() {
    const QString rulesFile = rulesFile_.trimmed();
    if (!rulesFile.isEmpty() && !QFileInfo(rulesFile).isFile()) {
        SetError(QStringLiteral("Rules file not found: ") + rulesFile);
        return;
    }
    const QString tenant = tenantId_.trimmed();
    Settings::DesktopSettings settings;
    settings.TenantId = tenant.isEmpty() ? std::nullopt : std::optional<QString>(tenant);
    settings.RulesFile = rulesFile.isEmpty() ? std::nullopt : std::optional<QString>(rulesFile);
    settings.UseAzureCli = useAzureCli_;
    settings.Theme = themeIndex_ >= 0 && themeIndex_ < static_cast<int>(Themes.size())
                         ? Themes[static_cast<size_t>(themeIndex_)]
                         : ThemeChoice::System;
    settings.Diagnostics = diagnostics_;
    try {
        store_.Save(settings);
    } catch (const Settings::FileAccessException& e) {
        SetError(QStringLiteral("Could not save the settings: ") + e.Message());
        return;
    }
    emit Saved();
}

void SettingsViewModel::pickRulesFile(const QUrl& file) {
    if (file.isLocalFile())
        SetRulesFile(file.toLocalFile());
}

}  // namespace Vantrel::Desktop::ViewModels
