#pragma once
// The application's composition root: builds every long-lived object once,
// on the UI thread, in a fixed order, wires them through the service hub,
// opens the main window, and queues the start jobs. Everything it builds
// lives as long as the App.
//
// Tests give it stand-ins for what reaches outside the machine (the sign-in
// service, the Resource Graph behind the SQL services, the secret store of
// the passwords and the assistant's keys); the program gives none.

#include "Core/Resources/ResourceGraphFactory.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QQmlEngine;

namespace Vantrel::Assistant {
class AssistantService;
}
namespace Vantrel::Core::Identity {
class AccountCredential;
class ISecretStore;
class ISignInService;
}  // namespace Vantrel::Core::Identity
namespace Vantrel::Sql {
class SqlPasswords;
}
namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}
namespace Vantrel::Desktop::Settings {
class SettingsStore;
}
namespace Vantrel::Desktop::ViewModels {
class AccountViewModel;
}
namespace Vantrel::Desktop::Views {
class AssistantWindows;
class DialogService;
class FilePicker;
}  // namespace Vantrel::Desktop::Views

namespace Vantrel::App {

namespace DatabasePicking {
class PasswordPrompt;
}
namespace Services {
class ScrambleStore;
class VeilworkServices;
}  // namespace Services
namespace Shell {
class MainViewModel;
class MainWindow;
class ShellWindows;
}  // namespace Shell
namespace Workspace {
class WorkspaceWindows;
}

struct AppParts {
    // Entra ID sign-in; none: the real service over "account.json".
    std::shared_ptr<Core::Identity::ISignInService> SignIn;
    // Makes the Resource Graph client of the SQL services; none: Azure's.
    Core::Resources::ResourceGraphFactory ResourceGraph;
    // The SQL-login password cache; none: the process-wide one.
    std::shared_ptr<Sql::SqlPasswords> Passwords;
    // The secret store of the assistant's keys; none: the system's.
    std::shared_ptr<Core::Identity::ISecretStore> AssistantSecrets;
};

class App : public QObject {
    Q_OBJECT

public:
    explicit App(AppParts parts = {}, QObject* parent = nullptr);
    ~App() override;

    // The composition root; call it once, on the UI thread, with the
    // application object made. The main window shows at once.
    void Start();
    // Closes every window (which cancels their work) and waits up to
    // `timeout` for the work on the pool to end.
    void Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QQmlEngine& Engine() const { return *engine_; }
    Desktop::Dialogs::DialogHost& Host() const { return *host_; }
    Desktop::Settings::SettingsStore& Settings() const { return *settings_; }
    Services::ScrambleStore& Store() const { return *store_; }
    Services::VeilworkServices& Hub() const { return *hub_; }
    Shell::MainViewModel& Main() const { return *main_; }
    Shell::MainWindow& Window() const { return *window_; }
    Shell::ShellWindows& Windows() const { return *windows_; }
    DatabasePicking::PasswordPrompt& Prompt() const { return *prompt_; }
    Desktop::Views::FilePicker& Picker() const { return *picker_; }

    // The product's name: window titles, crash reports.
    static QString Title();

private:
    AppParts parts_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<Desktop::Dialogs::DialogHost> host_;
    std::unique_ptr<Desktop::Settings::SettingsStore> settings_;
    std::shared_ptr<Core::Identity::AccountCredential> credential_;
    std::unique_ptr<Desktop::ViewModels::AccountViewModel> account_;
    std::unique_ptr<Services::ScrambleStore> store_;
    std::unique_ptr<Desktop::Views::DialogService> dialogs_;
    std::unique_ptr<Desktop::Views::FilePicker> picker_;
    std::unique_ptr<Shell::ShellWindows> windows_;
    std::unique_ptr<DatabasePicking::PasswordPrompt> prompt_;
    std::unique_ptr<Workspace::WorkspaceWindows> confirmation_;
    std::unique_ptr<Services::VeilworkServices> hub_;
    std::unique_ptr<Assistant::AssistantService> assistant_;
    std::unique_ptr<Desktop::Views::AssistantWindows> assistantWindows_;
    std::unique_ptr<Shell::MainViewModel> main_;
    std::unique_ptr<Shell::MainWindow> window_;
};

}  // namespace Vantrel::App
