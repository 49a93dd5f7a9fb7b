// The main view model: the list and its selection, the workspace each
// selection opens, the application's commands and when they can run, the
// list file each flow writes, project files (and the question before a
// project's unknown server is connected to), and the assistant's context.

#include "tests/App/AppFakes.h"

#include "Core/Async/Async.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Veilwork/VeilworkProject.h"
#include "app/Actions/VeilworkActions.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Shell/MainViewModel.h"
#include "tests/App/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Veilwork::ScrambleOptions;
using Veilwork::VeilworkProject;

using DatabasePicking::PickDatabaseViewModel;
using Desktop::Tests::WaitFor;
using Desktop::Tests::WaitUntil;
using Desktop::ViewModels::AsyncCommand;
using Desktop::ViewModels::CommandBase;
using Services::SavedScramble;
using Shell::MainViewModel;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// Options that say they were chosen: one ticked table and a seed.
ScrambleOptions Chosen(int seed) {
    ScrambleOptions options;
    // With hands back the table map with the entry added, so its result is assigned; calling it
    // alone would leave the options without a ticked table.
    options.Tables = options.Tables.With(u"dbo.Customer"_s, Veilwork::TableScramble{});
    options.Seed = seed;
    return options;
}

// Each test gets a fresh fixture, so the store, passwords, dialogs and windows in the hub start
// anew. Entries are saved with Store before Make, because the view model takes its list from the
// store as it is built; a test that saves later has to call LoadScrambles itself.
class MainTest : public ::testing::Test {
protected:
    // The windows fake is passed twice because it fills two of the constructor's roles: the
    // picking window and the file pickers both report to hub.windows.
    std::unique_ptr<MainViewModel> Make() { return std::make_unique<MainViewModel>(hub.hub, hub.windows, hub.windows); }

    // Saving also writes the list file, which some tests compare byte for byte. The newest entry
    // comes first, so after storing Sales and then Hr, index 0 is Hr and index 1 is Sales.
    void Store(const SavedScramble& saved) { hub.store->Save(saved); }

    // Plays the picking window: `fill` fills it in, then "Use this database".
    // What the window showed first is kept in `opened`.
    void PickWith(std::function<void(PickDatabaseViewModel&)> fill) {
        // The function is kept by the windows fake and runs later, when a command opens the
        // window, so it holds its own copy of fill. It stays in place for further picks until a
        // test sets another.
        hub.windows.Pick = [this, fill](PickDatabaseViewModel& pick) {
            // Recorded before fill runs, since fill overwrites both values and the window's
            // starting state could no longer be checked.
            opened.push_back({pick.IsAzure(), pick.ServerName()});
            fill(pick);
            // The pick command's future is returned, so the flow that opened the window waits for
            // the connection test and then reads the picked target.
            return pick.PickCommand()->ExecuteAsync();
        };
    }
    void PickServer(const QString& server, const QString& database, SqlSignIn signIn = SqlSignIn::Windows) {
        // Captured by value: the parameters are gone by the time the window opens.
        PickWith([=](PickDatabaseViewModel& pick) {
            pick.SetIsAzure(false);
            // The name goes in before the sign-in. Typing an Azure server while Windows is chosen
            // switches the form to Entra, so the other order could undo the sign-in asked for
            // here.
            pick.SetServerName(server);
            pick.SetUseWindows(signIn == SqlSignIn::Windows);
            pick.SetUseEntra(signIn == SqlSignIn::Entra);
            // For a SQL login the two setters above both pass false and leave no sign-in chosen,
            // so the login has to be switched on here along with its name and password.
            if (signIn == SqlSignIn::SqlLogin) {
                pick.SetUseSqlLogin(true);
                pick.SetUserName(u"app"_s);
                pick.SetPassword(u"pw"_s);
            }
            pick.SetDatabaseName(database);
        });
    }

    // Runs a command to its end on the test's own thread. The function returns void because the
    // ASSERT macros need that, and a failed ASSERT leaves this helper but not the test that called
    // it.
    static void Run(AsyncCommand* command) {
        ASSERT_TRUE(command->CanExecute());
        QFuture<void> run = command->ExecuteAsync();
        ASSERT_TRUE(WaitFor(run));
        // The future can finish before the command has cleared its running flag. Waiting for both
        // lets the next Run of the same command pass its CanExecute check.
        ASSERT_TRUE(WaitUntil([&] { return !command->Running(); }));
        Core::Async::ResultOf(run);
    }
    // Gives the list in display order as name@server, for example "Hr@sql01". It reads the view
    // model and not the store, so a list that was not refreshed after a change shows up as a
    // difference.
    static QStringList Names(const MainViewModel& main) {
        QStringList names;
        main.Scrambles().ForEach([&](const Shell::ListEntryViewModel* item) {
            names << item->Name() + u'@' + item->Scramble().Target.Server;
        });
        return names;
    }
    // The path the hub's store writes to. Tests read it raw, or open a second store on it, to
    // check what really reached the disk.
    QString ListFile() const { return hub.DataFile(u"veilwork-desktop.json"_s); }
    // The list file's place is taken by a folder, so that writes fail.
    void BlockWrites() const {
        // The file goes first, because a folder cannot be made where a file of that name exists.
        QFile::remove(ListFile());
        // The inner folder keeps the outer one from being empty, so that neither a plain delete
        // nor a rename over it can clear the way for a write.
        ASSERT_TRUE(QDir().mkpath(ListFile() + u"/inside"_s));
    }

    // View models made in a test are locals of the test body and are destroyed before this member,
    // so what they refer to in the hub outlives them.
    HubFixture hub;
    // The state of a picking window before the test filled it in: which source it started on and
    // which server name it showed.
    struct Opened {
        bool Azure;
        QString Server;
    };
    // One entry for each window played through PickWith, in the order they opened. Windows that
    // close without a Pick function leave nothing here; hub.windows.Picks counts those too.
    std::vector<Opened> opened;
};

// ---- The list and the selection

TEST_F(MainTest, AnEmptyListShowsTheEmptyStateAndOnlyNewAndOpenCanRun) {
    auto main = Make();
    EXPECT_TRUE(main->IsEmpty());
    EXPECT_EQ(main->Selected(), nullptr);
    EXPECT_EQ(main->Current(), nullptr);
    EXPECT_TRUE(main->NewScrambleCommand()->CanExecute());
    EXPECT_TRUE(main->OpenProjectCommand()->CanExecute());
    EXPECT_TRUE(main->ToggleAssistantCommand()->CanExecute());
    // The commands are gathered under their common base, which is enough to ask CanExecute and to
    // name the failing command's class in the message.
    for (CommandBase* command : std::initializer_list<CommandBase*>{
             main->ChangeDatabaseCommand(), main->SaveProjectCommand(), main->RemoveCommand(),
             main->ForgetPasswordCommand(), main->PreviewCommand(), main->ScrambleCommand(),
             main->RefreshCurrentCommand()})
        EXPECT_FALSE(command->CanExecute()) << command->metaObject()->className();
}

TEST_F(MainTest, SelectingAnEntryOpensItsWorkspaceAndAsksTheCommandsAgain) {
    // Sales is the SQL login entry and Hr the Windows one, so moving between them also changes
    // whether there is a password to forget.
    Store({.Target = LoginTarget(u"sql01"_s, u"Sales"_s, u"app"_s), .Options = Chosen(7)});
    Store({.Target = WindowsTarget(u"sql01"_s, u"Hr"_s)});
    auto main = Make();
    EXPECT_EQ(Names(*main), (QStringList{u"Hr@sql01"_s, u"Sales@sql01"_s}));
    EXPECT_FALSE(main->IsEmpty());

    // The spies are attached after Make, so that notifications sent while the view model is built
    // do not enter the counts.
    QSignalSpy changeAsked(main->ChangeDatabaseCommand(), &CommandBase::CanExecuteChanged);
    QSignalSpy refreshAsked(main->RefreshCurrentCommand(), &CommandBase::CanExecuteChanged);
    main->SetSelectedIndex(1);
    // Exactly one: a selection changes several properties at once, but each command is to be asked
    // again a single time.
    EXPECT_EQ(changeAsked.count(), 1);
    EXPECT_EQ(refreshAsked.count(), 1);
    ASSERT_NE(main->Current(), nullptr);
    // The view model's list and the store share one order, so row 1 here is entry 1 there.
    EXPECT_EQ(main->Current()->Scramble(), hub.store->Scrambles()[1]);
    EXPECT_TRUE(main->IsSqlLogin());
    EXPECT_TRUE(main->ForgetPasswordCommand()->CanExecute());
    EXPECT_TRUE(main->SaveProjectCommand()->CanExecute());
    EXPECT_TRUE(main->RemoveCommand()->CanExecute());
    EXPECT_TRUE(main->RefreshCurrentCommand()->CanExecute());

    // Kept for comparing addresses and not read through again, because the workspace may be
    // destroyed once another entry is selected.
    Workspace::WorkspaceViewModel* sales = main->Current();
    main->SetSelectedIndex(0);
    EXPECT_NE(main->Current(), sales);
    EXPECT_FALSE(main->IsSqlLogin());
    EXPECT_FALSE(main->ForgetPasswordCommand()->CanExecute());

    // Clearing the selection closes the workspace as well, and with it the commands that need one.
    main->SetSelected(nullptr);
    EXPECT_EQ(main->Current(), nullptr);
    EXPECT_FALSE(main->RefreshCurrentCommand()->CanExecute());
}

// The same workspace object has to survive a reload. A new one would read the database again and
// lose whatever the user had open in it.
TEST_F(MainTest, ReloadingTheListKeepsTheSelectionAndItsWorkspace) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s)});
    auto main = Make();
    main->SetSelectedIndex(0);
    Workspace::WorkspaceViewModel* workspace = main->Current();
    main->LoadScrambles();
    ASSERT_NE(main->Selected(), nullptr);
    EXPECT_EQ(main->Selected()->Name(), u"Sales"_s);
    EXPECT_EQ(main->Current(), workspace);
}

// ---- New scramble and change of database

TEST_F(MainTest, ANewScrambleIsStoredSelectedAndOpened) {
    // The whole path of a new entry: the window yields a target, the store saves it, the list
    // reloads, and the new row is selected, which opens its workspace.
    PickServer(u"sql01"_s, u"Sales"_s);
    auto main = Make();
    Run(main->NewScrambleCommand());
    ASSERT_EQ(hub.windows.Picks.size(), 1u);
    EXPECT_EQ(hub.windows.Picks[0]->Title(), u"The test or dev copy to scramble, never the live database"_s);
    ASSERT_EQ(opened.size(), 1u);
    // True although PickServer switches to a server by name, because the state was recorded before
    // that switch. A new scramble starts on Azure SQL.
    EXPECT_TRUE(opened[0].Azure);
    EXPECT_EQ(Names(*main), QStringList{u"Sales@sql01"_s});
    ASSERT_NE(main->Selected(), nullptr);
    EXPECT_EQ(main->Selected()->Name(), u"Sales"_s);
    ASSERT_NE(main->Current(), nullptr);
    EXPECT_EQ(main->Current()->Scramble().Target, WindowsTarget(u"sql01"_s, u"Sales"_s));
    // A database that was not listed before starts with default options: no seed and no ticked
    // tables, unlike those from Chosen.
    EXPECT_EQ(main->Current()->Scramble().Options.Seed, std::nullopt);
    EXPECT_TRUE(main->Current()->Scramble().Options.Tables.Entries().empty());
    // Looks for the raw text, including the space after the colon, so the check also depends on
    // how the JSON is laid out.
    EXPECT_TRUE(ReadFile(ListFile()).contains("\"database\": \"Sales\""));
    EXPECT_FALSE(main->IsEmpty());
}

// Server and database names are compared without regard to case, and the typed server name is
// trimmed. " sql01 " with Sales therefore meets the stored SQL01 with SALES: one entry remains,
// with the new spelling and sign-in but the old seed 7.
TEST_F(MainTest, ANewScrambleOfAListedDatabaseKeepsItsChoicesAndTakesTheNewSignIn) {
    Store({.Target = WindowsTarget(u"SQL01"_s, u"SALES"_s), .Options = Chosen(7)});
    PickServer(u" sql01 "_s, u"Sales"_s, SqlSignIn::SqlLogin);
    auto main = Make();
    Run(main->NewScrambleCommand());
    ASSERT_EQ(hub.store->Scrambles().size(), 1u);
    const SavedScramble& stored = hub.store->Scrambles()[0];
    EXPECT_EQ(stored.Target, LoginTarget(u"sql01"_s, u"Sales"_s, u"app"_s));
    EXPECT_EQ(stored.Options.Seed, 7);
    // The table was added as dbo.Customer; finding it in lower case shows that table names ignore
    // case too.
    EXPECT_TRUE(stored.Options.Tables.Contains(u"dbo.customer"));
}

// No Pick function is set, so each window closes without a result. Both flows that open one have
// to stop there, before they touch the store or the selection.
TEST_F(MainTest, AWindowClosedWithoutAPickChangesNothing) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s)});
    const QByteArray before = ReadFile(ListFile());
    auto main = Make();
    main->SetSelectedIndex(0);
    Workspace::WorkspaceViewModel* workspace = main->Current();
    Run(main->NewScrambleCommand());
    Run(main->ChangeDatabaseCommand());
    EXPECT_EQ(hub.windows.Picks.size(), 2u);
    EXPECT_EQ(ReadFile(ListFile()), before);
    EXPECT_EQ(main->Current(), workspace);
}

// Old carries seed 1 and New seed 2. Moving Old to sql02 and NEW matches the entry New despite the
// case, so that entry goes and a single one is left, with the picked spelling and seed 1.
TEST_F(MainTest, ChangingTheDatabaseMovesTheChoicesAndReplacesAnEntryAlreadyThere) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Old"_s), .Options = Chosen(1)});
    Store({.Target = WindowsTarget(u"sql02"_s, u"New"_s), .Options = Chosen(2)});
    PickServer(u"sql02"_s, u"NEW"_s);
    auto main = Make();
    // Old was stored first and has been pushed down by New, hence index 1.
    main->SetSelectedIndex(1);  // Old
    ASSERT_EQ(main->Selected()->Name(), u"Old"_s);
    Run(main->ChangeDatabaseCommand());
    const auto& pick = *hub.windows.Picks.at(0);
    EXPECT_EQ(pick.Title(), u"The copy to scramble, in place of Old"_s);
    ASSERT_EQ(opened.size(), 1u);
    // A change starts on the server by name with the old server filled in, where a new scramble
    // starts on Azure.
    EXPECT_FALSE(opened[0].Azure);
    EXPECT_EQ(opened[0].Server, u"sql01"_s);
    ASSERT_EQ(hub.store->Scrambles().size(), 1u);
    EXPECT_EQ(hub.store->Scrambles()[0].Target, WindowsTarget(u"sql02"_s, u"NEW"_s));
    EXPECT_EQ(hub.store->Scrambles()[0].Options.Seed, 1);
    EXPECT_EQ(Names(*main), QStringList{u"NEW@sql02"_s});
    EXPECT_EQ(main->Current()->Scramble(), hub.store->Scrambles()[0]);
    // The file holds what the store holds: written once, whole.
    Services::ScrambleStore reread(ListFile());
    ASSERT_EQ(reread.Scrambles().size(), 1u);
    EXPECT_EQ(reread.Scrambles()[0].Target, hub.store->Scrambles()[0].Target);
    EXPECT_EQ(reread.Scrambles()[0].Options.Seed, 1);
}

// The database is the same and only the sign-in differs, so the entry is updated in place. The
// workspace still has to be replaced, since the one that was open belongs to a target with the old
// sign-in.
TEST_F(MainTest, ChangingOnlyTheSignInKeepsOneEntryAndOpensAFreshWorkspace) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s), .Options = Chosen(3)});
    PickServer(u"sql01"_s, u"Sales"_s, SqlSignIn::SqlLogin);
    auto main = Make();
    main->SetSelectedIndex(0);
    // A QPointer turns null when the workspace is destroyed. With a raw pointer the later
    // comparison could fail by chance, if the new workspace were placed at the freed address.
    QPointer<Workspace::WorkspaceViewModel> before = main->Current();
    Run(main->ChangeDatabaseCommand());
    ASSERT_EQ(hub.store->Scrambles().size(), 1u);
    EXPECT_EQ(hub.store->Scrambles()[0].Target.SignIn, SqlSignIn::SqlLogin);
    EXPECT_EQ(hub.store->Scrambles()[0].Options.Seed, 3);
    ASSERT_NE(main->Current(), nullptr);
    EXPECT_NE(main->Current(), before.data());
    EXPECT_EQ(main->Current()->Scramble().Target.SignIn, SqlSignIn::SqlLogin);
}

// The write comes before any change that can be seen. When it fails, the store in memory, the list
// and the open workspace all stay as they were, and the reason appears in Error.
TEST_F(MainTest, AListThatCannotBeWrittenSaysSoAndChangesNothing) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Old"_s), .Options = Chosen(1)});
    auto main = Make();
    main->SetSelectedIndex(0);
    Workspace::WorkspaceViewModel* workspace = main->Current();
    // Blocked only now, because Store above needs a list file it can write.
    BlockWrites();
    PickServer(u"sql02"_s, u"New"_s);
    Run(main->ChangeDatabaseCommand());
    // Only the start is compared; the rest is the reason for the failure and differs between
    // systems.
    EXPECT_TRUE(main->Error().startsWith(u"Could not save the list of scrambles: "_s)) << main->Error().toStdString();
    EXPECT_EQ(Names(*main), QStringList{u"Old@sql01"_s});
    EXPECT_EQ(main->Current(), workspace);
    EXPECT_EQ(hub.store->Scrambles().size(), 1u);
}

TEST_F(MainTest, AKeyringMessageOfThePickShowsAsTheMessage) {
    // With the secret store locked, the password cannot be remembered as asked. The pick still
    // succeeds, and its notice has to travel on to the main window's Message, since the picking
    // window is closed by then.
    hub.secrets->Lock(true);
    PickWith([](PickDatabaseViewModel& pick) {
        pick.SetIsAzure(false);
        pick.SetServerName(u"sql01"_s);
        pick.SetUseSqlLogin(true);
        pick.SetUserName(u"app"_s);
        pick.SetPassword(u"pw"_s);
        pick.SetRememberPassword(true);
        pick.SetDatabaseName(u"Sales"_s);
    });
    auto main = Make();
    Run(main->NewScrambleCommand());
    EXPECT_TRUE(main->Message().startsWith(u"Vantrel keeps the password until it closes"_s));
    // The locked store does not cost the user the password: it stays in memory for this login.
    EXPECT_EQ(hub.passwords->Get(u"sql01"_s, u"app"_s), u"pw"_s);
}

// ---- Project files

class ProjectTest : public MainTest {
protected:
    // Places the file in the hub's own temporary folder, next to nothing the user owns.
    QString ProjectPath(const QString& name) const { return QDir(hub.folder.path()).filePath(name); }
    // Returns the path that Save reports, so a test can hand it straight to the open dialog.
    QString WriteProject(const QString& name, const SqlTarget& target, const ScrambleOptions& options) {
        return VeilworkProject::Save(ProjectPath(name), target, options, {});
    }
};

// The project names SQL01 and sales, which matches the listed sql01 and Sales, so the server
// counts as known and no question is asked. The entry takes both the project's sign-in and its
// seed, 9 in place of 1.
TEST_F(ProjectTest, OpeningAProjectOfAListedDatabaseTakesItsChoicesWithoutAsking) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s), .Options = Chosen(1)});
    hub.windows.OpenPaths = {WriteProject(u"sales.veilwork.json"_s, LoginTarget(u"SQL01"_s, u"sales"_s, u"app"_s),
                                          Chosen(9))};
    auto main = Make();
    Run(main->OpenProjectCommand());
    EXPECT_TRUE(hub.dialogs.asked.isEmpty());
    ASSERT_EQ(hub.store->Scrambles().size(), 1u);
    EXPECT_EQ(hub.store->Scrambles()[0].Target, LoginTarget(u"SQL01"_s, u"sales"_s, u"app"_s));
    EXPECT_EQ(hub.store->Scrambles()[0].Options.Seed, 9);
    ASSERT_NE(main->Current(), nullptr);
    EXPECT_EQ(main->Current()->Scramble().Options.Seed, 9);
}

TEST_F(ProjectTest, AProjectNamingAnUnknownServerIsOpenedOnlyAfterYes) {
    const QString path = WriteProject(u"p.veilwork.json"_s, WindowsTarget(u"elsewhere"_s, u"Payroll"_s), Chosen(4));
    // No comes before yes for a reason: a yes stores the server, which would then be known, and
    // the next round would ask nothing.
    for (bool yes : {false, true}) {
        hub.dialogs.asked.clear();
        hub.dialogs.answers = {yes};
        hub.windows.OpenPaths = {path};
        auto main = Make();
        Run(main->OpenProjectCommand());
        EXPECT_EQ(hub.dialogs.asked,
                  QStringList{u"Open Payroll on elsewhere?|This project names a database you have not used here."_s});
        // A no leaves neither an entry nor a workspace behind.
        EXPECT_EQ(hub.store->Scrambles().size(), yes ? 1u : 0u);
        EXPECT_EQ(main->Current() != nullptr, yes);
    }
}

// Two ways to fail: a file that is not JSON, whose message starts with its own path, and a file
// that is not there, which has a fixed phrase instead. Neither may leave an entry in the list.
TEST_F(ProjectTest, AProjectThatCannotBeReadShowsItsOwnMessage) {
    QFile bad(ProjectPath(u"bad.veilwork.json"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ not json");
    bad.close();
    const struct {
        QString Path;
        QString Start;
    } cases[] = {
        {ProjectPath(u"bad.veilwork.json"_s), ProjectPath(u"bad.veilwork.json"_s)},
        {ProjectPath(u"missing.veilwork.json"_s), u"Project file not found: "_s},
    };
    for (const auto& c : cases) {
        // One path for one opening of the dialog; each round sets its own.
        hub.windows.OpenPaths = {c.Path};
        auto main = Make();
        Run(main->OpenProjectCommand());
        EXPECT_TRUE(main->Error().startsWith(c.Start)) << main->Error().toStdString();
        EXPECT_TRUE(hub.store->Scrambles().empty());
    }
}

TEST_F(ProjectTest, NoPickedFileDoesNothing) {
    // A single empty answer stands for a file dialog that was cancelled. That is not a failure, so
    // Error stays empty.
    hub.windows.OpenPaths = {std::nullopt};
    auto main = Make();
    Run(main->OpenProjectCommand());
    EXPECT_EQ(hub.windows.ProjectPicks, 1);
    EXPECT_EQ(main->Error(), QString());
}

// The suffix .veilwork.json is put on after the dialog closes, so sales and sales.json both end up
// as sales.veilwork.json. The user did not pick that name, so replacing such a file needs a
// question; picking the full name does not.
TEST_F(ProjectTest, SavingSuggestsTheSafeNameAndAsksBeforeReplacingTheSuffixedFile) {
    // The slash in the database's name cannot be part of a file name, and the suggestion turns it
    // into an underscore: Sales_2024.
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales/2024"_s), .Options = Chosen(5)});
    const QString suffixed = WriteProject(u"sales.veilwork.json"_s, WindowsTarget(u"x"_s, u"y"_s), {});
    // Each case holds the picked path, the answers given, the questions expected, and whether the
    // file ends up with the new content.
    const struct {
        QString Picked;
        std::deque<bool> Answers;
        QStringList Asked;
        bool Written;
    } cases[] = {
        {ProjectPath(u"sales"_s), {false}, {u"Replace sales.veilwork.json?|A project file with that name is already there. Replacing it loses what it held."_s}, false},
        {ProjectPath(u"sales.json"_s), {true}, {u"Replace sales.veilwork.json?|A project file with that name is already there. Replacing it loses what it held."_s}, true},
        {ProjectPath(u"sales.veilwork.json"_s), {}, {}, true},
    };
    for (const auto& c : cases) {
        // Puts the old content back. Without this the third case would find the file already saved
        // by the second and pass even if nothing were written.
        WriteProject(u"sales.veilwork.json"_s, WindowsTarget(u"x"_s, u"y"_s), {});
        hub.dialogs.asked.clear();
        hub.dialogs.answers = c.Answers;
        hub.windows.SavePaths = {c.Picked};
        hub.windows.SuggestedNames.clear();
        auto main = Make();
        main->SetSelectedIndex(0);
        Run(main->SaveProjectCommand());
        EXPECT_EQ(hub.windows.SuggestedNames, QStringList{u"Sales_2024.veilwork.json"_s});
        EXPECT_EQ(hub.dialogs.asked, c.Asked) << c.Picked.toStdString();
        const VeilworkProject saved = VeilworkProject::Load(suffixed, {});
        // The old file names database y, so finding Sales/2024 in it proves the save took place.
        EXPECT_EQ(saved.Target.Database == u"Sales/2024", c.Written) << c.Picked.toStdString();
        // The message gives the path with the suffix, which can differ from the one picked. After
        // a no there is no message at all.
        EXPECT_EQ(main->Message(), c.Written ? u"Saved the scramble to "_s + suffixed + u"."_s : QString());
    }
}

TEST_F(ProjectTest, AProjectThatCannotBeWrittenShowsWhy) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s)});
    hub.windows.SavePaths = {ProjectPath(u"no-such-folder/sales.veilwork.json"_s)};
    // A file where the folder should be makes the save fail even if it tries to create missing
    // folders.
    QFile blocker(ProjectPath(u"no-such-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    auto main = Make();
    main->SetSelectedIndex(0);
    Run(main->SaveProjectCommand());
    // The text comes from the failed write and is not fixed, so the test asks only that there is
    // one, and that no success message stands beside it.
    EXPECT_FALSE(main->Error().isEmpty());
    EXPECT_EQ(main->Message(), QString());
}

// ---- Remove and forget

TEST_F(MainTest, RemovingAsksThenClosesTheWorkspaceAndShowsTheEmptyState) {
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s)});
    auto main = Make();
    main->SetSelectedIndex(0);
    // The answers are used up in order, one for each question: the first removal is refused, the
    // second goes ahead.
    hub.dialogs.answers = {false, true};
    Run(main->RemoveCommand());
    EXPECT_EQ(hub.store->Scrambles().size(), 1u);
    EXPECT_NE(main->Current(), nullptr);
    Run(main->RemoveCommand());
    EXPECT_EQ(hub.dialogs.asked,
              (QStringList(2, u"Remove Sales from the list?|The database stays as it is; only Vantrel SQL Veilwork's "
                              u"list changes."_s)));
    EXPECT_TRUE(hub.store->Scrambles().empty());
    EXPECT_EQ(main->Selected(), nullptr);
    EXPECT_EQ(main->Current(), nullptr);
    EXPECT_TRUE(main->IsEmpty());
}

TEST_F(MainTest, ForgettingAPasswordDropsItFromMemoryAndTheSecretStore) {
    Store({.Target = LoginTarget(u"sql01"_s, u"Sales"_s, u"app"_s)});
    // Saved with remember set, so the password is both in memory and in the secret store. The
    // capitals show that a login's key ignores case: the entry's sql01 and app still find it.
    hub.passwords->Set(u"SQL01"_s, u"APP"_s, u"pw"_s, true);
    auto main = Make();
    main->SetSelectedIndex(0);
    // This command has finished when execute returns, so the checks can follow without waiting.
    main->ForgetPasswordCommand()->execute();
    EXPECT_EQ(hub.passwords->Get(u"sql01"_s, u"app"_s), std::nullopt);
    EXPECT_TRUE(hub.secrets->Secrets().empty());
}

// ---- Start, settings, the assistant

TEST_F(MainTest, StartAndEverySavedSettingRefreshTheAccount) {
    auto main = Make();
    // With no remembered account, the refresh at the start ends signed out. That is a normal state
    // and leaves no error.
    hub.signIn->remembered.reset();
    QFuture<void> started = main->StartAsync();
    ASSERT_TRUE(WaitFor(started));
    EXPECT_EQ(hub.account->Error(), QString());
    EXPECT_FALSE(hub.account->IsSignedIn());

    // A saved change of the settings refreshes the account again.
    hub.signIn->remembered = hub.signIn->signInAccount;
    // The settings are saved unchanged: it is the save itself that sets off the refresh, whatever
    // differs. The refresh runs on its own after Save returns, hence the wait below.
    hub.settings->Save(hub.settings->Current());
    EXPECT_TRUE(WaitUntil([&] { return hub.account->IsSignedIn(); }));
}

TEST_F(MainTest, TheAssistantToggleFlipsTheDock) {
    auto main = Make();
    // Counts the notifications, one for each flip, so the dock follows without asking.
    QSignalSpy shown(main.get(), &MainViewModel::ShowAssistantChanged);
    main->ToggleAssistantCommand()->execute();
    EXPECT_TRUE(main->ShowAssistant());
    main->ToggleAssistantCommand()->execute();
    EXPECT_FALSE(main->ShowAssistant());
    EXPECT_EQ(shown.count(), 2);
    ASSERT_NE(main->Assistant(), nullptr);  // over the hub's assistant service
    // Addresses are compared: the assistant has to work on the hub's own service and not on
    // another instance.
    EXPECT_EQ(&main->Assistant()->Service(), &hub.assistant);
}

TEST_F(MainTest, TheAssistantsContextNamesTheToolTheAccountAndTheOpenDatabase) {
    auto main = Make();
    Vantrel::Assistant::AssistantContext empty = main->AssistantContext();
    // With nothing selected and nobody signed in, the tool's name is the only field set. Comparing
    // the whole context also catches a field filled in by mistake.
    EXPECT_EQ(empty, (Vantrel::Assistant::AssistantContext{.Tool = u"Vantrel SQL Veilwork"_s}));
    hub.SignIn();
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s)});
    // The entry was saved after Make, so the list is loaded again before row 0 can be selected.
    main->LoadScrambles();
    main->SetSelectedIndex(0);
    const Vantrel::Assistant::AssistantContext context = main->AssistantContext();
    // Before the read: the database, the settings, nothing of its tables.
    EXPECT_EQ(context, (Vantrel::Assistant::AssistantContext{
                           .Tool = u"Vantrel SQL Veilwork"_s,
                           .Platform = u"SQL Server"_s,
                           .Dialect = u"T-SQL"_s,
                           .SignedInAs = u"jane.doe@contoso.example"_s,
                           .Server = u"sql01"_s,
                           .Database = u"Sales"_s,
                           .Target = u"database Sales on sql01, a test or dev copy the scramble changes in place"_s,
                           .Rules = u"Seed new each run, language en, 5,000 rows at a time, let triggers fire off."_s}));
}

TEST_F(MainTest, TheAssistantsContextDescribesTheReadWorkspaceWithoutItsSeed) {
    // Set before the selection, because opening the workspace starts the read.
    hub.sql->Read = [](const SqlTarget&, std::stop_token) { return SmallSchema(); };
    ScrambleOptions options = Ticking({u"dbo.Customer"_s});
    // A number unlikely to turn up by chance, so that finding its digits in any text below means
    // the seed got out.
    options.Seed = 98765;
    Store({.Target = WindowsTarget(u"sql01"_s, u"Sales"_s), .Options = options});
    auto main = Make();
    main->SetSelectedIndex(0);
    // The read ends some time after the selection. Until then the context holds nothing about the
    // tables.
    ASSERT_TRUE(WaitUntil([&] { return main->Current() && main->Current()->Schema(); }));
    Workspace::WorkspaceViewModel& workspace = *main->Current();
    ASSERT_TRUE(workspace.TableList()->SelectedTable());
    const Vantrel::Assistant::AssistantContext context = main->AssistantContext();
    // The context has to use the same wording as the assistant's actions, so it is compared with
    // their helpers. The literal checks that follow keep this from passing on a text that is wrong
    // in both places.
    EXPECT_EQ(context.Selection, Actions::VeilworkActions::TableLine(*workspace.TableList()->SelectedTable()));
    EXPECT_TRUE(context.Selection->startsWith(u"dbo.Customer: 3 rows now, ticked, "_s)) << context.Selection->toStdString();
    EXPECT_EQ(context.Objects, Actions::VeilworkActions::PickedTable(workspace));
    EXPECT_TRUE(context.Objects->contains(u"How the scramble changes dbo.Customer:"_s));
    EXPECT_EQ(context.Statistics, Actions::VeilworkActions::PlanLines(workspace));
    EXPECT_TRUE(context.Statistics->startsWith(u"Plan: "_s + workspace.Planning()->Summary()));
    // Says that a seed is set but not which one; without a seed the same line reads "Seed new each
    // run".
    EXPECT_EQ(context.Rules, u"Seed set, language en, 5,000 rows at a time, let triggers fire off."_s);
    EXPECT_EQ(context.Differences, std::nullopt);
    EXPECT_EQ(context.Output, std::nullopt);
    for (const auto& field : {context.Selection, context.Objects, context.Statistics, context.Rules})
        EXPECT_FALSE(field->contains(u"98765"_s));
}

// Case and a tcp: prefix do not matter, but the name has to end in the suffix:
// one.database.windows.net,1433 ends in its port and so counts as SQL Server. PlatformOf is
// static, so no fixture is needed.
TEST(PlatformOfTest, OnlyThePublicCloudsSuffixAsStoredIsAzureSql) {
    const struct {
        const char* Server;
        const char* Platform;
    } cases[] = {
        {"one.database.windows.net", "Azure SQL"},
        {"ONE.DATABASE.WINDOWS.NET", "Azure SQL"},
        {"tcp:one.database.windows.net", "Azure SQL"},
        {"one.database.windows.net,1433", "SQL Server"},
        {"one.database.usgovcloudapi.net", "SQL Server"},
        {"sql01", "SQL Server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainViewModel::PlatformOf(QString::fromUtf8(c.Server)), QString::fromUtf8(c.Platform)) << c.Server;
}

}  // namespace
}  // namespace Vantrel::App::Tests
