// Renders the scramble workspace to PNG files in light and dark, against the
// application's loopback SQL Server with the Sales databases: the tables
// with a column choice, the preview, a read in progress, an error, and the
// scramble confirmation. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1400x1000x24" workspace_shots <folder>

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Themes/Theme.h"
#include "app/Qml/AppQml.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/WorkspaceTexts.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "app/Workspace/WorkspaceWindows.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace Vantrel::App::Tests {
namespace {

using namespace std::chrono_literals;
using Testing::Scramble::AppServer;
using Workspace::ScrambleColumnViewModel;
using Workspace::ScrambleTableViewModel;
using Workspace::WorkspaceViewModel;

// Throws instead of giving null, so callers use the row unchecked and a missing table ends the run
// with a message.
ScrambleTableViewModel* RowOf(const WorkspaceViewModel& workspace, const QString& name) {
    for (ScrambleTableViewModel* row : workspace.TableList()->Tables())
        if (row->Name() == name)
            return row;
    throw std::runtime_error("No such table row.");
}

ScrambleColumnViewModel* ColumnOf(const ScrambleTableViewModel& table, const QString& name) {
    for (ScrambleColumnViewModel* row : table.Columns())
        if (row->Name() == name)
            return row;
    throw std::runtime_error("No such column row.");
}

// Waits for the command to become available first, as it may still be held back by what ran
// before. It returns once the command has stopped running, whether or not it succeeded; the error
// shot below depends on that.
void Run(Desktop::ViewModels::AsyncCommand* command) {
    if (!WaitUntil([command] { return command->CanExecute(); }))
        throw std::runtime_error("A command cannot run.");
    command->execute();
    if (!WaitUntil([command] { return !command->Running(); }))
        throw std::runtime_error("A command did not finish.");
}

int Shots(const QString& folder) {
    QDir().mkpath(folder);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Declared before the hub and so destroyed after it: the hub's destructor waits for work that
    // may still need the server.
    AppServer server(Testing::Scramble::Sales::Databases());
    WorkspaceHub hub;
    hub.UseServer(server);

    QQmlEngine engine;
    // Must come before the component is compiled, since its text imports the application's
    // modules.
    Qml::InstallQml(engine);
    Desktop::Dialogs::DialogHost host(engine);
    QQmlComponent component(&engine);
    // The alias makes the inner view a property of the window, which is how the C++ below reaches
    // it.
    component.setData(
        "import QtQuick\nimport Vantrel.Desktop\nimport Vantrel.Veilwork\n"
        "VantrelWindow { property alias view: view; width: 1280; height: 800; visible: true;\n"
        "  title: \"Vantrel SQL Veilwork\"\n"
        "  WorkspaceView { id: view; anchors.fill: parent } }\n",
        QUrl(QStringLiteral("qrc:/shots/Main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        throw std::runtime_error(component.errorString().toStdString());
    window->setPosition(40, 40);
    host.SetMainWindow(window);
    auto* view = window->property("view").value<QQuickItem*>();

    auto workspace = hub.Open(Testing::Scramble::Sales::Options(), server.Target(QStringLiteral("Sales")));
    view->setProperty("viewModel", QVariant::fromValue(workspace.get()));
    Run(workspace->ReadCommand());
    ScrambleTableViewModel* customer = RowOf(*workspace, QStringLiteral("dbo.Customer"));
    workspace->TableList()->SetSelectedTable(customer);
    ScrambleColumnViewModel* email = ColumnOf(*customer, QStringLiteral("Email"));
    // Mask is found by its rule and not by a fixed position, so the shot survives a reordered
    // list. The index set is the one within this column's own choices.
    for (int i = 0; i < int(email->RuleChoices().size()); ++i)
        if (email->RuleChoices()[size_t(i)]->Rule() == Veilwork::ScrambleRule::Mask)
            email->SetSelectedRuleIndex(i);
    email->SetKeepValue(6);

    // Each pass takes the same five shots, ten files in all. The suffix carries the theme:
    // "workspace-columns" becomes workspace-columns-light.png, then workspace-columns-dark.png.
    for (const auto& [name, variant] : {std::pair{QStringLiteral("light"), Desktop::Themes::ThemeVariant::Light},
                                        std::pair{QStringLiteral("dark"), Desktop::Themes::ThemeVariant::Dark}}) {
        Desktop::Themes::Theme::Instance().SetRequestedVariant(variant);
        const QString suffix = u'-' + name + QStringLiteral(".png");
        auto file = [&](const char* what) { return QDir(folder).filePath(QString::fromLatin1(what) + suffix); };

        // The dark pass begins where the light one ended, so the table and the tab are set again
        // to make both shots alike.
        workspace->TableList()->SetSelectedTable(customer);
        workspace->SetDetailTab(0);
        SaveShot(window, file("workspace-columns"));

        Run(workspace->PreviewCommand());
        SaveShot(window, file("workspace-preview"));

        // A read waiting on a slow server.
        server.SetDelay(2s);
        // Started directly, because Run would return only after the read had ended. Waiting for a
        // progress text makes sure the shot has something to show.
        workspace->ReadCommand()->execute();
        WaitUntil([&] { return !workspace->Status()->Progress().isNull(); });
        SaveShot(window, file("workspace-busy"));
        // Stopping is a request, so the read gets up to 60 seconds to end. The delay is lifted
        // after that, and the reads that follow run at full speed.
        workspace->StopCommand()->execute();
        WaitUntil([&] { return !workspace->ReadCommand()->Running(); }, 60s);
        server.SetDelay(0ms);

        // A read the server refuses, after the tables were shown.
        server.Inject([](const Testing::Scramble::Peer::Request& request, int) -> std::optional<Testing::Scramble::Peer::Reply> {
            // Only statements that mention sys.tables get the error. An empty result leaves the
            // others to the server's normal answer, so connecting and signing in still work.
            if (request.Sql.contains(QStringLiteral("sys.tables")))
                return Testing::Scramble::Peer::Reply().Error(
                    916, QStringLiteral("The server principal \"veilwork\" is not able to access the database "
                                        "\"Sales\" under the current security context."));
            return std::nullopt;
        });
        Run(workspace->ReadCommand());
        server.Inject({});
        // Rows are looked up again after each read instead of trusting the old pointer, since a
        // read may rebuild the list.
        customer = RowOf(*workspace, QStringLiteral("dbo.Customer"));
        workspace->TableList()->SetSelectedTable(customer);
        SaveShot(window, file("workspace-error"));
        // The refusal has been lifted, so this read succeeds and leaves a plan. The confirmation
        // text below dereferences that plan without a check.
        Run(workspace->ReadCommand());
        customer = RowOf(*workspace, QStringLiteral("dbo.Customer"));

        auto choices = std::make_shared<Workspace::ConfirmationViewModel>(
            QStringLiteral("Scramble Sales on ") + server.Address() + u'?',
            Workspace::WorkspaceTexts::ConfirmText(*workspace->Planning()->Plan(), workspace->Scramble().Options,
                                                   QStringLiteral("Sales")),
            QStringLiteral("Sales"), true, true, true);
        auto* session = host.Open(Workspace::ScrambleWindow::Request(choices), window);
        // The typed name differs from Sales in the case of its first letter. confirm() is not
        // called, so the database is not scrambled and the dark pass finds the same data.
        choices->SetTyped(QStringLiteral("sales"));
        SaveShot(session->Window(), file("scramble-confirm"));
        session->close();
        // Lets the closing take effect before the next pass or the cleanup begins.
        QCoreApplication::processEvents();
    }
    // As the main window does: the view lets the workspace go before it goes.
    view->setProperty("viewModel", QVariant::fromValue<WorkspaceViewModel*>(nullptr));
    // No event loop is running here, so objects marked with deleteLater would stay. They are
    // deleted now, while the workspace they may refer to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    workspace.reset();
    // The window was created without a parent, so it is deleted by hand, and before the engine,
    // which goes at the end of this function.
    delete window;
    Core::Async::WaitForIdle(30s);
    return 0;
}

}  // namespace
}  // namespace Vantrel::App::Tests

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication has taken its own options out of argv: "workspace_shots
    // -platform xcb out" still counts as one folder. Wrong usage exits with 2, a failed run with
    // 1.
    if (argc != 2) {
        std::fprintf(stderr, "Usage: workspace_shots <folder>\n");
        return 2;
    }
    try {
        return Vantrel::App::Tests::Shots(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
