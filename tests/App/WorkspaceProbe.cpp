/*
 * Lets QML tests build a workspace view model in C++ and look into it. Both functions that make a
 * workspace drop the one before, build a new hub and end in Opened(), which reads the schema and
 * zeroes the write count before QML gets the pointer. The other calls work on the workspace, hub
 * and confirmation kept here. The probe owns them, so a workspace pointer held in QML is good only
 * until the next one is made.
 */
#include "tests/App/WorkspaceProbe.h"

#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/ViewModels/TextLookup.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "app/Workspace/WorkspaceWindows.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"

#include <QQmlEngine>

namespace Vantrel::App::Tests {

using Workspace::ConfirmationViewModel;
using Workspace::ScrambleColumnViewModel;
using Workspace::WorkspaceViewModel;

WorkspaceProbe::WorkspaceProbe(QQmlEngine& engine, QObject* parent)
        : QObject(parent), host_(std::make_unique<Desktop::Dialogs::DialogHost>(engine)) {}

// Users go before what they use: the view model works through the hub's services, and the hub's
// destructor waits for running work, which may still be talking to the server.
WorkspaceProbe::~WorkspaceProbe() {
    workspace_.reset();
    hub_.reset();
    server_.reset();
}

QObject* WorkspaceProbe::workspace(const QStringList& ticked, const QVariantMap& settings) {
    // The old view model must go before the hub it borrows from is replaced below.
    workspace_.reset();
    hub_ = std::make_unique<WorkspaceHub>();
    hub_->sql_->Read = [](const Sql::SqlTarget&, std::stop_token) { return SmallSchema(); };
    Veilwork::ScrambleOptions options = Ticking(ticked);
    // A key left out keeps the value from Ticking: without "seed" it stays 1234, while {"seed": 7}
    // makes it 7.
    if (settings.contains(QStringLiteral("seed")))
        options.Seed = settings.value(QStringLiteral("seed")).toInt();
    if (settings.contains(QStringLiteral("batchSize")))
        options.BatchSize = settings.value(QStringLiteral("batchSize")).toInt();
    if (settings.contains(QStringLiteral("locale")))
        options.Locale = settings.value(QStringLiteral("locale")).toString();
    workspace_ = hub_->Open(options);
    return Opened();
}

QObject* WorkspaceProbe::salesWorkspace() {
    workspace_.reset();
    hub_ = std::make_unique<WorkspaceHub>();
    // Started on first use and kept for later calls; only the hub and the workspace are new each
    // time.
    if (!server_)
        server_ = std::make_unique<Testing::Scramble::AppServer>(Testing::Scramble::Sales::Databases());
    hub_->UseServer(*server_);
    workspace_ = hub_->Open(Veilwork::ScrambleOptions{}, server_->Target(QStringLiteral("Sales")));
    return Opened();
}

QObject* WorkspaceProbe::Opened() {
    // An object without a parent that an invokable returns would otherwise belong to the QML
    // engine, whose garbage collector could delete it while workspace_ still owns it.
    QQmlEngine::setObjectOwnership(workspace_.get(), QQmlEngine::CppOwnership);
    workspace_->ReadCommand()->execute();
    WaitUntil([this] { return !workspace_->ReadCommand()->Running(); });
    // Open has already saved the scramble once. Forgetting that here makes writes() start at 0 for
    // the test.
    hub_->watch_.Forget();
    return workspace_.get();
}

// -1 means that no workspace was made yet, as opposed to 0 writes.
int WorkspaceProbe::writes() { return hub_ ? hub_->watch_.Writes() : -1; }

// Gives null without a workspace, without a selected table or when no name matches exactly, case
// included.
QObject* WorkspaceProbe::column(const QString& name) const {
    if (!workspace_ || !workspace_->TableList()->SelectedTable())
        return nullptr;
    for (ScrambleColumnViewModel* row : workspace_->TableList()->SelectedTable()->Columns())
        if (row->Name() == name)
            return row;
    return nullptr;
}

// The result is a position in RuleChoices(), or -1 for an object that is no column row or a label
// that is not in the list.
int WorkspaceProbe::ruleIndex(QObject* column, const QString& label) const {
    auto* row = qobject_cast<ScrambleColumnViewModel*>(column);
    if (!row)
        return -1;
    for (size_t i = 0; i < row->RuleChoices().size(); ++i)
        if (row->RuleChoices()[i]->Label() == label)
            return int(i);
    return -1;
}

// choices_ shares the view model with the request, so confirmed() can still be asked once the
// window has closed. Each opening replaces the one before. The counts in the text are fixed and
// come from no plan.
QObject* WorkspaceProbe::openConfirmation(QQuickWindow* owner, const QString& database, bool canBackUp) {
    choices_ = std::make_shared<ConfirmationViewModel>(
        QStringLiteral("Scramble ") + database + QStringLiteral(" on sql1?"),
        QStringLiteral("This changes 5 columns in 2 tables of ") + database + QStringLiteral("."), database, canBackUp,
        false, true);
    return host_->Open(Workspace::ScrambleWindow::Request(choices_), owner);
}

QQuickWindow* WorkspaceProbe::windowOf(QObject* session) const {
    auto* dialog = qobject_cast<Desktop::Dialogs::DialogSession*>(session);
    return dialog ? dialog->Window() : nullptr;
}

bool WorkspaceProbe::confirmed() const { return choices_ && choices_->Confirmed(); }

QStringList WorkspaceProbe::takeMisses() const { return Desktop::ViewModels::TextLookup::TakeMisses(); }

}  // namespace Vantrel::App::Tests
