// Renders the desktop layer's windows to PNG files in light and dark, for
// looking at them as a user would. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" desktop_shots <folder>

#include "DesktopTestSupport.h"

#include "Core/Identity/AccountCredential.h"
#include "Desktop/Diagnostics/CrashReport.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/FilePicker.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/Views/DialogService.h"
#include "Desktop/Views/Windows.h"
#include "Platform/Types/VantrelException.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace Vantrel::Desktop::Tests {
namespace {

// Opens the request as a dialog over the main window, lets prepare drive it, then has SaveShot
// wait for it and write the picture. An empty prepare, as passed for the about and confirm
// windows, is skipped, because calling an empty std::function throws std::bad_function_call.
void Shoot(Dialogs::DialogHost& host, QQuickWindow* main, const Dialogs::DialogRequest& request,
           const std::function<void(QQuickWindow*)>& prepare, const QString& path) {
    Dialogs::DialogSession* session = host.Open(request, main);
    QQuickWindow* window = session->Window();
    if (prepare)
        prepare(window);
    SaveShot(window, path);
    window->close();
    // The program never enters exec(), so events run just in the waits and here. This lets those
    // posted by the close be handled before the next dialog opens.
    QCoreApplication::processEvents();
}

// Builds one main window and one dialog host, then takes the same seven pictures in light and in
// dark, fourteen files in all. Failures leave as exceptions, which main turns into exit code 1.
int Run(const QString& folder) {
    QDir().mkpath(folder);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // Removed with its contents when Run returns, which keeps the store's path away from the
    // user's own settings.
    QTemporaryDir data;
    Settings::SettingsStore store(QDir(data.path()).filePath(QStringLiteral("desktop.json")));
    Settings::DesktopSettings settings;
    settings.TenantId = QStringLiteral("contoso.onmicrosoft.com");
    settings.Diagnostics = true;
    store.SetCurrent(settings);

    auto engine = MakeEngine();
    // Built on *engine, so it is declared after it and destroyed before it.
    Dialogs::DialogHost host(*engine);
    auto service = std::make_shared<FakeSignInService>();
    service->remembered =
        Core::Identity::SignInAccount{QStringLiteral("jane.doe@contoso.example"), QStringLiteral("contoso")};
    ViewModels::AccountViewModel account(std::make_shared<Core::Identity::AccountCredential>(service), store);
    WaitFor(account.RefreshAsync());

    QQmlComponent component(engine.get(), QUrl::fromLocalFile(QStringLiteral(VANTREL_SHOTS_DIR "/ShotMain.qml")));
    auto* main = qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("account"), QVariant::fromValue(&account)}}));
    if (!main)
        throw std::runtime_error(component.errorString().toStdString());
    main->setPosition(40, 40);
    main->show();
    host.SetMainWindow(main);

    // Built once, ahead of the loop, so that both themes show the same text and time.
    // make_exception_ptr wraps the exception without a throw.
    const QString report = Diagnostics::CrashReport::Build(
        QStringLiteral("Vantrel SQL Veilwork"),
        std::make_exception_ptr(VantrelException(QStringLiteral(
            "The scramble of dbo.Customer failed: Login failed for user 'sa'. Password=*** was refused."))),
        QDateTime::currentDateTime(), true);

    for (const auto& [name, variant] : {std::pair{QStringLiteral("light"), Themes::ThemeVariant::Light},
                                        std::pair{QStringLiteral("dark"), Themes::ThemeVariant::Dark}}) {
        Themes::Theme::Instance().SetRequestedVariant(variant);
        // For the light pass this is "-light.png", which makes the first file main-light.png.
        const QString suffix = u'-' + name + QStringLiteral(".png");
        SaveShot(main, QDir(folder).filePath(QStringLiteral("main") + suffix));
        auto* popup = main->findChild<QObject*>(QStringLiteral("AccountMenuPopup"));
        QMetaObject::invokeMethod(popup, "open");
        SaveShot(main, QDir(folder).filePath(QStringLiteral("account-menu") + suffix));
        QMetaObject::invokeMethod(popup, "close");

        Shoot(
            host, main, Views::SettingsWindow::Request(store),
            [](QQuickWindow* window) {
                // Setting text from code does not emit textEdited, which a text field sends for
                // typing alone, so the signal is raised by hand.
                auto* rules = window->findChild<QQuickItem*>(QStringLiteral("RulesFileBox"));
                rules->setProperty("text", QStringLiteral("/home/jane/missing/vantrel.json"));
                QMetaObject::invokeMethod(rules, "textEdited");
                // The path is meant not to exist, so the save is refused and the window stays open
                // with its error message, ready for the picture.
                QMetaObject::invokeMethod(window->findChild<QQuickItem*>(QStringLiteral("SaveButton")), "clicked");
            },
            QDir(folder).filePath(QStringLiteral("settings") + suffix));
        Shoot(host, main,
              Views::AboutWindow::Request(QStringLiteral("Vantrel SQL Veilwork"),
                                          QStringLiteral("Scrambles personal data in a copy of a SQL Server or Azure "
                                                         "SQL database, so that the copy can be used for testing.")),
              {}, QDir(folder).filePath(QStringLiteral("about") + suffix));
        Shoot(host, main,
              Views::ConfirmWindow::Request(
                  QStringLiteral("Keep this database?"),
                  QStringLiteral("The connection test failed: the server did not answer within 60 seconds. You can "
                                 "keep the database and test it again later.")),
              {}, QDir(folder).filePath(QStringLiteral("confirm") + suffix));
        {
            // The save picker over the main window, a name typed.
            Views::DialogService dialogs(host);
            Views::FilePicker picker(host, dialogs);
            ViewModels::FilePickerRequest request;
            request.Title = QStringLiteral("Save the SQL Veilwork project file");
            request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
            request.SuggestedName = QDir(data.path()).filePath(QStringLiteral("Northwind.veilwork.json"));
            request.DefaultSuffix = QStringLiteral("json");
            // The future finishes once the picker closes, so the picture is taken while it is
            // still pending.
            QFuture<QString> picked = picker.PickSaveAsync(request);
            SaveShot(main, QDir(folder).filePath(QStringLiteral("save-picker") + suffix));
            QMetaObject::invokeMethod(picker.Showing(), "reject");
            // Runs the event loop until the rejection has reached the future, before picker and
            // dialogs leave scope.
            WaitFor(picked);
        }
        Shoot(
            host, main, Views::CrashWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), report, false),
            [](QQuickWindow* window) {
                QMetaObject::invokeMethod(window->findChild<QQuickItem*>(QStringLiteral("CopyButton")), "clicked");
            },
            QDir(folder).filePath(QStringLiteral("crash") + suffix));
    }
    // The window came from a component and belongs to this function. It goes first because it uses
    // account and the engine, which are destroyed on return.
    delete main;
    return 0;
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests

int main(int argc, char** argv) {
    // QGuiApplication takes Qt's own options, such as -platform, out of argc and argv, so it has
    // to come before the count is checked.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: desktop_shots <folder>\n");
        return 2;
    }
    try {
        return Vantrel::Desktop::Tests::Run(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
