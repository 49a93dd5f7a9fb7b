#include "app/App.h"

#include "Assistant/AssistantService.h"
#include "Core/Async/Async.h"
#include "Core/Identity/AccountCredential.h"
#include "Core/Identity/OsSecretStore.h"
#include "Core/Identity/SignInService.h"
#include "Core/VantrelPaths.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/Assistant/Views/AssistantWindows.h"
#include "Desktop/Diagnostics/CrashHandler.h"
#include "Desktop/Diagnostics/DiagnosticsSwitch.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Themes/ThemeSwitcher.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/Views/DialogService.h"
#include "Desktop/Views/FilePicker.h"
#include "Desktop/Views/MenuKeys.h"
#include "Desktop/Views/Windows.h"
#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"
#include "app/DatabasePicking/DatabaseWindows.h"
#include "app/Qml/AppQml.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Shell/MainViewModel.h"
#include "app/Shell/MainWindow.h"
#include "app/Shell/ShellWindows.h"
#include "app/Workspace/WorkspaceWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>

namespace Vantrel::App {

namespace Async = Core::Async;

namespace {

QString DataFile(const QString& name) { return QDir(Core::VantrelPaths::AppDataFolder()).filePath(name); }

}  // namespace

App::App(AppParts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {}

App::~App() {
    // The windows go before the objects their views point to.
    window_.reset();
    main_.reset();
}

QString App::Title() { return QStringLiteral("Vantrel SQL Veilwork"); }

void App::Start() {
    // The windows' engine and the one host that places every dialog over
    // the newest open window, else the main window.
    engine_ = std::make_unique<QQmlEngine>();
    Qml::InstallQml(*engine_);
    host_ = std::make_unique<Desktop::Dialogs::DialogHost>(*engine_);

    // Settings, theme, crash handling, diagnostics.
    settings_ = std::make_unique<Desktop::Settings::SettingsStore>(DataFile(QStringLiteral("desktop.json")));
    settings_->SetCurrent(settings_->Load());
    Desktop::Themes::ThemeSwitcher::Follow(Desktop::Themes::Theme::Instance(), *settings_);
    Desktop::Diagnostics::CrashHandler::Attach(Title(), *host_, &Desktop::Views::CrashWindow::Request);
    Desktop::Diagnostics::DiagnosticsSwitch::Follow(*settings_);

    // The account: its credential, shared by the menu and database work.
    credential_ = std::make_shared<Core::Identity::AccountCredential>(
        parts_.SignIn ? parts_.SignIn
                      : std::make_shared<Core::Identity::SignInService>(DataFile(QStringLiteral("account.json")),
                                                                        /*allowPrompt=*/false));
    account_ = std::make_unique<Desktop::ViewModels::AccountViewModel>(credential_, *settings_);

    // The saved scrambles.
    store_ = std::make_unique<Services::ScrambleStore>(DataFile(QStringLiteral("veilwork-desktop.json")));

    // A new SQL service per call, over the process-wide password cache.
    std::shared_ptr<Sql::SqlPasswords> passwords = parts_.Passwords ? parts_.Passwords : Sql::SqlPasswords::Shared();
    auto sqlServices = [passwords,
                        graph = parts_.ResourceGraph](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::static_pointer_cast<Sql::ISqlService>(
            std::make_shared<Sql::SqlService>(std::move(credential), passwords, graph));
    };

    // Yes/no questions, file pickers and the application's windows, all over
    // the host's owner.
    dialogs_ = std::make_unique<Desktop::Views::DialogService>(*host_);
    picker_ = std::make_unique<Desktop::Views::FilePicker>(*host_, *dialogs_);
    windows_ = std::make_unique<Shell::ShellWindows>(*host_, *picker_);
    prompt_ = std::make_unique<DatabasePicking::PasswordPrompt>(*host_);
    confirmation_ = std::make_unique<Workspace::WorkspaceWindows>(*host_);

    // The hub, then the assistant's engine.
    hub_ = std::make_unique<Services::VeilworkServices>();
    assistant_ = std::make_unique<Assistant::AssistantService>();
    assistant_->Settings.Path = DataFile(QStringLiteral("assistant.json"));
    assistant_->Secrets.Store =
        parts_.AssistantSecrets ? parts_.AssistantSecrets : std::make_shared<Core::Identity::OsSecretStore>();

    hub_->Assistant = assistant_.get();
    hub_->Passwords = passwords;
    hub_->Credential = credential_;
    hub_->Account = account_.get();
    hub_->Settings = settings_.get();
    hub_->Store = store_.get();
    hub_->SqlServiceFactory = sqlServices;
    hub_->Dialogs = dialogs_.get();
    hub_->PasswordPrompt = prompt_.get();

    // The main view model and window; the assistant's settings dialog and
    // pop-out window open through the host.
    main_ = std::make_unique<Shell::MainViewModel>(*hub_, *windows_, *confirmation_);
    assistantWindows_ = std::make_unique<Desktop::Views::AssistantWindows>(*host_);
    main_->Assistant()->SetWindows(assistantWindows_.get());
    window_ = std::make_unique<Shell::MainWindow>(*engine_, *main_, *host_, *settings_, picker_.get());
    QQuickWindow* window = window_->Window();
    Desktop::Views::MenuKeys::Attach(window);
    host_->SetMainWindow(window);
    window->show();

    // Behind the crash handler's look for a report of the last run.
    QTimer::singleShot(0, main_.get(), [main = main_.get()] { Async::Forget(main->StartAsync()); });
}

void App::Stop(std::chrono::milliseconds timeout) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && (!window_ || window != window_->Window()))
            window->close();
    if (window_ && window_->Window())
        window_->Window()->hide();
    QCoreApplication::processEvents();
    Async::WaitForIdle(timeout);
    QCoreApplication::processEvents();
}

}  // namespace Vantrel::App
