#pragma once
// The application's composition root: builds every long-lived object once,
// on the UI thread, in a fixed order, wires them through the service hub,
// opens the main window, and queues the start jobs. Everything it builds
// lives as long as the App.
//
// Tests give it stand-ins for what reaches outside the machine (the sign-in
// service, the Resource Graph behind the SQL services, the secret store of
// the passwords and the assistant's keys); the program gives none.

#include "Core/Identity/ISecretStore.h"
#include "Core/Identity/ISignInService.h"
#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"

#include <QObject>

#include <chrono>
#include <memory>

class QQmlEngine;

namespace Vantrel::Assistant {
class AssistantService;
}
namespace Vantrel::Core::Identity {
class AccountCredential;
}
namespace Vantrel::Desktop::Dialogs {
class DialogHost;
class FilePicker;
}  // namespace Vantrel::Desktop::Dialogs
namespace Vantrel::Desktop::Settings {
class SettingsStore;
}
namespace Vantrel::Desktop::ViewModels {
class AccountViewModel;
}
namespace Vantrel::Desktop::Views {
class AssistantWindows;
class DialogService;
}  // namespace Vantrel::Desktop::Views

namespace Vantrel::Veilwork::Desktop {

namespace Services {
class ScrambleStore;
class VeilworkServices;
}  // namespace Services
namespace ViewModels {
class MainViewModel;
}
namespace Views {
class MainWindow;
class VeilworkWindows;
}  // namespace Views

struct AppParts {
    // Entra ID sign-in; none: the real service over "account.json".
    std::shared_ptr<Core::Identity::ISignInService> SignIn;
    // Makes the Resource Graph client of the SQL services; none: Azure's.
    Sql::SqlService::ResourceGraphFactory ResourceGraph;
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
    Vantrel::Desktop::Dialogs::DialogHost& Host() const { return *host_; }
    Vantrel::Desktop::Settings::SettingsStore& Settings() const { return *settings_; }
    Services::ScrambleStore& Store() const { return *store_; }
    Services::VeilworkServices& Hub() const { return *hub_; }
    ViewModels::MainViewModel& Main() const { return *main_; }
    Views::MainWindow& Window() const { return *window_; }
    Views::VeilworkWindows& Windows() const { return *windows_; }
    Vantrel::Desktop::Dialogs::FilePicker& Picker() const { return *picker_; }

    // The product's name: window titles, crash reports.
    static QString Title();

private:
    AppParts parts_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<Vantrel::Desktop::Dialogs::DialogHost> host_;
    std::unique_ptr<Vantrel::Desktop::Settings::SettingsStore> settings_;
    std::shared_ptr<Core::Identity::AccountCredential> credential_;
    std::unique_ptr<Vantrel::Desktop::ViewModels::AccountViewModel> account_;
    std::unique_ptr<Services::ScrambleStore> store_;
    std::unique_ptr<Vantrel::Desktop::Views::DialogService> dialogs_;
    std::unique_ptr<Vantrel::Desktop::Dialogs::FilePicker> picker_;
    std::unique_ptr<Views::VeilworkWindows> windows_;
    std::unique_ptr<Services::VeilworkServices> hub_;
    std::unique_ptr<Assistant::AssistantService> assistant_;
    std::unique_ptr<Vantrel::Desktop::Views::AssistantWindows> assistantWindows_;
    std::unique_ptr<ViewModels::MainViewModel> main_;
    std::unique_ptr<Views::MainWindow> window_;
};

}  // namespace Vantrel::Veilwork::Desktop
