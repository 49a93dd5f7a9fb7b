#pragma once
// The settings dialog's edited values, written back through the store.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QWindow>

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Desktop::ViewModels {

class IFilePicker;

class SettingsViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings dialog makes its view model.")
    Q_PROPERTY(QStringList themeNames READ ThemeNames CONSTANT)
    Q_PROPERTY(QString tenantId READ TenantId WRITE SetTenantId NOTIFY TenantIdChanged)
    Q_PROPERTY(QString rulesFile READ RulesFile WRITE SetRulesFile NOTIFY RulesFileChanged)
    Q_PROPERTY(bool useAzureCli READ UseAzureCli WRITE SetUseAzureCli NOTIFY UseAzureCliChanged)
    Q_PROPERTY(int themeIndex READ ThemeIndex WRITE SetThemeIndex NOTIFY ThemeIndexChanged)
    Q_PROPERTY(bool diagnostics READ Diagnostics WRITE SetDiagnostics NOTIFY DiagnosticsChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)
    Q_PROPERTY(QString logsFolder READ LogsFolder CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* openLogsFolderCommand READ OpenLogsFolderCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* browseCommand READ BrowseCommand CONSTANT)

public:
    // Starts from the store's current settings. "Browse..." picks the rules
    // file through `picker` (none: it cannot run).
    explicit SettingsViewModel(Settings::SettingsStore& store, IFilePicker* picker = nullptr,
                               QObject* parent = nullptr);

    // "Light", "Dark", "System": what ThemeIndex indexes.
    static QStringList ThemeNames();

    QString TenantId() const { return tenantId_; }
    void SetTenantId(const QString& value) { Set(tenantId_, value, &SettingsViewModel::TenantIdChanged); }
    QString RulesFile() const { return rulesFile_; }
    void SetRulesFile(const QString& value) { Set(rulesFile_, value, &SettingsViewModel::RulesFileChanged); }
    bool UseAzureCli() const { return useAzureCli_; }
    void SetUseAzureCli(bool value) { Set(useAzureCli_, value, &SettingsViewModel::UseAzureCliChanged); }
    // -1 when the stored theme is none of the three.
    int ThemeIndex() const { return themeIndex_; }
    void SetThemeIndex(int value) { Set(themeIndex_, value, &SettingsViewModel::ThemeIndexChanged); }
    bool Diagnostics() const { return diagnostics_; }
    void SetDiagnostics(bool value) { Set(diagnostics_, value, &SettingsViewModel::DiagnosticsChanged); }
    // None (a null QString) until a save is refused.
    QString Error() const { return error_; }
    bool HasError() const { return !error_.isNull(); }
    // The data folder's "logs", read afresh.
    QString LogsFolder() const;

    Command* SaveCommand() const { return save_; }
    Command* OpenLogsFolderCommand() const { return openLogs_; }
    // Picks a rules file; the one picked becomes RulesFile.
    Command* BrowseCommand() const { return browse_; }
    QStringList RulesFileFilters() const;
    QVariantMap Texts() const override;

    // Checks and writes the settings; raises Saved when they were written.
    // A missing rules file or a failed write ends in Error.
    void Save();
    // The file the picker gave: taken when it has a local path.
    Q_INVOKABLE void pickRulesFile(const QUrl& file);
    // The dialog's window, for opening the logs folder.
    void SetWindow(QWindow* window) { window_ = window; }

signals:
    void TenantIdChanged();
    void RulesFileChanged();
    void UseAzureCliChanged();
    void ThemeIndexChanged();
    void DiagnosticsChanged();
    void ErrorChanged();
    void Saved();

private:
    void SetError(const QString& error) { Set(error_, error, &SettingsViewModel::ErrorChanged); }

    Settings::SettingsStore& store_;
    QString tenantId_;
    QString rulesFile_;
    bool useAzureCli_ = false;
    int themeIndex_ = -1;
    bool diagnostics_ = false;
    QString error_;
    IFilePicker* picker_;
    Command* save_;
    Command* openLogs_;
    Command* browse_;
    QPointer<QWindow> window_;
};

}  // namespace Vantrel::Desktop::ViewModels
