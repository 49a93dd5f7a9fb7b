// Renders the application's windows to PNG files in light and dark, for
// looking at them as a user would: the main window empty and with entries,
// the database-picking window for each sign-in and with an error, and the
// password window. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" app_shots <folder>

#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include "Core/Async/Async.h"
#include "Desktop/DesktopApplication.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Themes/Theme.h"
#include "app/App.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/ViewModels/MainViewModel.h"
#include "app/ViewModels/PickDatabaseViewModel.h"
#include "app/ViewModels/ScrambleTableViewModel.h"
#include "app/ViewModels/ScrambleViewModel.h"
#include "app/Views/MainWindow.h"
#include "app/Views/VeilworkWindows.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace Vantrel::Veilwork::Desktop::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Sql::SqlSignIn;
using Sql::SqlTarget;
using Vantrel::Desktop::Themes::Theme;
using Vantrel::Desktop::Themes::ThemeVariant;

using Vantrel::Desktop::Tests::SaveShot;

// The newest window the dialog host opened over the main window.
QQuickWindow* Newest(App& app) {
    QQuickWindow* owner = app.Host().Owner();
    return owner == app.Window().Window() ? nullptr : owner;
}

void CloseNewest(App& app) {
    if (QQuickWindow* window = Newest(app))
        window->close();
    QTest::qWait(100);
}

using Fill = std::function<void(ViewModels::PickDatabaseViewModel&)>;

void ShootPick(App& app, const QString& path, const Fill& fill, bool list = false) {
    auto pick = std::make_shared<ViewModels::PickDatabaseViewModel>(
        app.Hub(), u"The test or dev copy to scramble, never the live database"_s);
    fill(*pick);
    QFuture<void> shown = app.Windows().ShowPickDatabaseAsync(pick);
    if (list) {
        QFuture<void> listed = pick->ListCommand()->ExecuteAsync();
        Vantrel::Desktop::Tests::WaitUntil([&] { return listed.isFinished(); }, std::chrono::seconds(20));
    }
    SaveShot(Newest(app), path);
    CloseNewest(app);
    Vantrel::Desktop::Tests::WaitFor(shown);
}

void ShootAll(App& app, const QString& folder, const QString& theme, const SqlTarget& server) {
    const auto file = [&](const QString& name) { return QDir(folder).filePath(name + u'-' + theme + u".png"_s); };
    ViewModels::MainViewModel& main = app.Main();
    QQuickWindow* window = app.Window().Window();

    // The main window, empty.
    for (const Services::SavedScramble& saved : std::vector(app.Store().Scrambles()))
        app.Store().Remove(saved);
    main.LoadScrambles();
    SaveShot(window, file(u"main-empty"_s));

    // With entries, one selected, a message, and the assistant's place.
    const std::vector<SqlTarget> targets = {
        SqlTarget{.Server = u"sql-test-01"_s, .Database = u"Sales"_s, .SignIn = SqlSignIn::Windows},
        SqlTarget{.Server = u"contoso-dev.database.windows.net"_s, .Database = u"Orders"_s,
                  .SignIn = SqlSignIn::Entra},
        SqlTarget{.Server = u"localhost,14330"_s, .Database = u"Inventory"_s, .SignIn = SqlSignIn::SqlLogin,
                  .TrustServerCertificate = true, .UserName = u"veilwork"_s},
        SqlTarget{.Server = u"sql-test-02\\reporting"_s, .Database = u"Reporting_2024_with_a_long_name_for_ellipsis"_s,
                  .SignIn = SqlSignIn::Windows, .TrustServerCertificate = true},
    };
    for (const SqlTarget& target : targets)
        app.Store().Save({.Target = target});
    main.LoadScrambles();
    main.SetSelectedIndex(1);
    main.SetMessage(u"Saved the scramble to /home/jane/projects/Orders.veilwork.json."_s);
    SaveShot(window, file(u"main-entries"_s));
    main.SetShowAssistant(true);
    SaveShot(window, file(u"main-assistant"_s));
    main.SetShowAssistant(false);
    main.SetMessage(QString());

    // The workspace of a database on the loopback server, read, a table
    // selected: its column rows, then its preview.
    app.Store().Save({.Target = server, .Options = Testing::Scramble::Sales::Options()});
    main.LoadScrambles();
    for (int at = 0; at < main.Scrambles().Count(); ++at)
        if (Services::ScrambleStore::Same(main.Scrambles().At(at)->Scramble().Target, server))
            main.SetSelectedIndex(at);
    ViewModels::ScrambleViewModel* workspace = main.Current();
    if (!workspace || !Vantrel::Desktop::Tests::WaitUntil([&] { return !workspace->IsBusy(); },
                                                          std::chrono::seconds(20)))
        throw std::runtime_error("The workspace did not read its database.");
    for (ViewModels::ScrambleTableViewModel* table : workspace->Tables())
        if (table->Name() == u"dbo.Customer"_s)
            workspace->SetSelectedTable(table);
    workspace->SetDetailTab(0);
    SaveShot(window, file(u"main-workspace"_s));
    Vantrel::Desktop::Tests::WaitFor(workspace->PreviewCommand()->ExecuteAsync());
    SaveShot(window, file(u"main-preview"_s));

    // The picking window for each sign-in, and with an error.
    ShootPick(app, file(u"pick-azure"_s), [](ViewModels::PickDatabaseViewModel&) {});
    ShootPick(app, file(u"pick-windows"_s), [](ViewModels::PickDatabaseViewModel& p) {
        p.SetIsAzure(false);
        p.SetServerName(u"sql-test-01"_s);
    });
    ShootPick(app, file(u"pick-entra"_s), [](ViewModels::PickDatabaseViewModel& p) {
        p.SetIsAzure(false);
        p.SetServerName(u"contoso-dev.database.windows.net"_s);
    });
    ShootPick(app, file(u"pick-sqllogin"_s), [](ViewModels::PickDatabaseViewModel& p) {
        p.SetIsAzure(false);
        p.SetServerName(u"localhost,14330"_s);
        p.SetUseSqlLogin(true);
        p.SetUserName(u"veilwork"_s);
        p.SetPassword(u"not a real one"_s);
        p.SetTrustServerCertificate(true);
    });
    ShootPick(
        app, file(u"pick-listed"_s),
        [&](ViewModels::PickDatabaseViewModel& p) {
            p.SetIsAzure(false);
            p.SetServerName(server.Server);
            p.SetUseSqlLogin(true);
            p.SetUserName(*server.UserName);
            p.SetPassword(Testing::Scramble::AppServer::Password);
            p.SetTrustServerCertificate(true);
        },
        /*list=*/true);
    ShootPick(
        app, file(u"pick-error"_s),
        [](ViewModels::PickDatabaseViewModel& p) {
            p.SetIsAzure(false);
            p.SetServerName(u"127.0.0.1,1"_s);
        },
        /*list=*/true);

    // The password window, with the server's refusal.
    QFuture<std::optional<Services::SqlPasswordAnswer>> asked = app.Windows().AskPasswordAsync(
        u"localhost,14330"_s, u"veilwork"_s,
        u"SQL Server refused the password for veilwork on localhost,14330. Enter it again."_s);
    SaveShot(Newest(app), file(u"password"_s));
    CloseNewest(app);
    Vantrel::Desktop::Tests::WaitFor(asked);
}

int Run(const QString& folder) {
    QDir().mkpath(folder);
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto signIn = std::make_shared<Vantrel::Desktop::Tests::FakeSignInService>();
    signIn->remembered = Core::Identity::SignInAccount{u"jane.doe@contoso.example"_s, u"contoso"_s};
    AppParts parts;
    parts.SignIn = signIn;
    parts.Passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
    parts.AssistantSecrets = std::make_shared<Testing::MemorySecretStore>();
    Testing::Scramble::AppServer server(Testing::Scramble::Sales::Databases());
    parts.Passwords->Set(server.Address(), Testing::Scramble::AppServer::Login, Testing::Scramble::AppServer::Password,
                         false);
    App app(parts);
    app.Start();
    app.Window().Window()->setPosition(20, 20);
    Vantrel::Desktop::Tests::WaitFor(app.Main().StartAsync());
    for (const auto& [variant, name] : {std::pair{ThemeVariant::Light, u"light"_s}, {ThemeVariant::Dark, u"dark"_s}}) {
        Theme::Instance().SetRequestedVariant(variant);
        ShootAll(app, folder, name, server.Target(u"Sales"_s));
    }
    app.Stop();
    return 0;
}

}  // namespace
}  // namespace Vantrel::Veilwork::Desktop::Tests

int main(int argc, char** argv) {
    Vantrel::Desktop::DesktopApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app-shots");
    try {
        return Vantrel::Veilwork::Desktop::Tests::Run(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
