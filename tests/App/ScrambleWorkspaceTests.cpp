// The workspace's reading, tables, plan and edits, headless over fakes: what
// a read shows, the password prompts around it, the filter and the ticks,
// the suggestions and problems, the settings and how each edit is written
// (once) and planned.

#include "Sql/SqlFailures.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "Veilwork/VeilworkException.h"
#include "app/Workspace/LocaleChoice.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/app-server/SalesDatabase.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Platform::Decimal;
using Sql::SqlSignIn;
using Sql::SqlTarget;
using Sql::Schema::DatabaseSchema;
using Veilwork::ColumnScramble;
using Veilwork::List;
using Veilwork::ScrambleOptions;
using Veilwork::ScrambleRule;
using Workspace::RunSettingsViewModel;
using Workspace::ScrambleColumnViewModel;
using Workspace::ScrambleTableViewModel;
using Workspace::StatusViewModel;
using Workspace::WorkspaceViewModel;
namespace Sales = Testing::Scramble::Sales;

// Gives the tests a row looked up by name, the ticked names in row order and the stored names in
// stored order, so that an edit can be followed from the view model into the options. A test sets
// the fake read, opens a workspace with Open or Shown, often calls ForgetWrites, makes its edit,
// and then compares Writes() and Stored() with what the view model shows. The class hides the
// namespace of the same name from here on, which is why the using-declarations for the view models
// stand above it.
class Workspace : public WorkspaceTest {
protected:
    // The comparison is exact, so dbo.Log does not find a row that the database names dbo.LOG. A
    // name without a row gives null, so callers that follow the pointer directly must name a table
    // that is in the list.
    static ScrambleTableViewModel* RowOf(const WorkspaceViewModel& workspace, const QString& name) {
        for (ScrambleTableViewModel* row : workspace.TableList()->Tables())
            if (row->Name() == name)
                return row;
        return nullptr;
    }
    // Walks all rows rather than the shown ones, so ticks on rows hidden by a filter are counted
    // too. The names come in row order, which can differ from the order in which they are stored.
    static QStringList Ticked(const WorkspaceViewModel& workspace) {
        QStringList names;
        for (const ScrambleTableViewModel* row : workspace.TableList()->Tables())
            if (row->IsChecked())
                names << row->Name();
        return names;
    }
    // Keeps the order of the options themselves; compare with Ticked, which follows the rows.
    static QStringList StoredTables(const ScrambleOptions& options) {
        QStringList names;
        for (const auto& entry : options.Tables)
            names << entry.first;
        return names;
    }
};

// ---- Before the first read

TEST_F(Workspace, TheStoredLocaleIsSelectedAndAddedWhenItIsNoneOfTheList) {
    // The list holds 18 locales by itself, and 19 means that the stored key was added. Keys are
    // matched by exact letters: "en" finds English, while "EN" is added as an entry of its own,
    // labelled with its key like "xx".
    const struct {
        const char* stored;
        size_t entries;
        const char* label;
    } cases[] = {{"de", 18, "German"}, {"xx", 19, "xx"}, {"EN", 19, "EN"}, {"en", 18, "English"}};
    for (const auto& c : cases) {
        ScrambleOptions options;
        options.Locale = QString::fromLatin1(c.stored);
        auto workspace = Open(options);
        EXPECT_EQ(workspace->Settings()->Locales().size(), c.entries) << c.stored;
        ASSERT_TRUE(workspace->Settings()->SelectedLocale()) << c.stored;
        EXPECT_EQ(workspace->Settings()->SelectedLocale()->Key, QString::fromLatin1(c.stored));
        EXPECT_EQ(workspace->Settings()->SelectedLocale()->Label, QString::fromLatin1(c.label));
        // The index and the selected locale are read separately, so this checks that both point to
        // the same entry, also when that entry was added for the stored key.
        EXPECT_EQ(workspace->Settings()->LocaleLabels().at(workspace->Settings()->SelectedLocaleIndex()),
                  QString::fromLatin1(c.label));
    }
}

TEST_F(Workspace, StoredSettingsShowAsStoredAndAreNotWrittenBack) {
    // A project file may hold what the boxes would not offer.
    ScrambleOptions options;
    options.Seed = -5;
    options.BatchSize = 3000000;
    options.FireTriggers = true;
    auto workspace = Open(options);
    // Counting starts after the open, so the zero below is about reading the values back through
    // the view model.
    ForgetWrites();
    EXPECT_EQ(workspace->Settings()->Seed(), -5);
    EXPECT_EQ(workspace->Settings()->SeedValue(), QVariant(-5));
    EXPECT_EQ(workspace->Settings()->BatchSize(), 3000000);
    EXPECT_TRUE(workspace->Settings()->FireTriggers());
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(workspace->Title(), u"Sales"_s);
    EXPECT_EQ(workspace->Detail(), u"sql1, Windows sign-in"_s);
    EXPECT_TRUE(workspace->TableList()->Tables().empty());
    // Without any tables there is nothing to pick, so the hint stays away. It shows once tables
    // are listed and none is selected. An empty list also counts as not ticked (false), not as
    // mixed (none).
    EXPECT_FALSE(workspace->TableList()->ShowsPickHint());
    EXPECT_EQ(workspace->TableList()->AllTicked(), false);
}

// ---- Reading

TEST_F(Workspace, AReadShowsEveryTableByNameWithItsTickAndPlan) {
    // The three names cover three cases: DBO.orders differs from the database only in its letters
    // and must tick dbo.Orders, dbo.Gone has no table behind it, and dbo.Customer matches exactly.
    ScrambleOptions options = Ticking({u"DBO.orders"_s, u"dbo.Gone"_s, u"dbo.Customer"_s});
    // Declared before the workspace so that it outlives the connection that writes to it.
    QStringList steps;
    sql_->Read = [](const SqlTarget&, std::stop_token) { return SmallSchema(); };
    auto workspace = Open(options);
    // The progress text is null again when the read ends, so the steps have to be collected while
    // it runs.
    QObject::connect(workspace->Status(), &StatusViewModel::ProgressChanged,
                     [&] { steps << workspace->Status()->Progress(); });
    Read(*workspace);

    // The database's tables come first, sorted by name and under the database's own spelling. The
    // stored table that it lacks follows at the end, still ticked, so the user can see it and
    // clear it.
    EXPECT_EQ(Names(workspace->TableList()->Tables()),
              (QStringList{u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s, u"dbo.Gone"_s}));
    EXPECT_EQ(Ticked(*workspace), (QStringList{u"dbo.Customer"_s, u"dbo.Orders"_s, u"dbo.Gone"_s}));
    EXPECT_EQ(RowOf(*workspace, u"dbo.Orders"_s)->RowsNow(), 12345);
    // An unknown row count is none, which keeps it apart from a table with zero rows.
    EXPECT_EQ(RowOf(*workspace, u"dbo.Log"_s)->RowsNow(), std::nullopt);
    EXPECT_EQ(RowOf(*workspace, u"dbo.Gone"_s)->RowsNow(), std::nullopt);
    EXPECT_EQ(workspace->Planning()->Problems(), QStringList{u"dbo.Gone is not in the database."_s});
    // One problem is enough to hold back the scramble, although the two other ticked tables are in
    // the database.
    EXPECT_FALSE(workspace->CanScramble());
    // The first ticked table in row order is selected, not the first one stored, which was
    // DBO.orders.
    EXPECT_EQ(workspace->TableList()->SelectedTable(), RowOf(*workspace, u"dbo.Customer"_s));
    EXPECT_TRUE(workspace->TableList()->SelectedTable()->HasColumns());
    EXPECT_EQ(workspace->Planning()->Suggested(), u"sales.Contact is not ticked, and it looks personal."_s);
    EXPECT_EQ(workspace->Planning()->TickSuggestedText(), u"Tick it"_s);
    EXPECT_TRUE(steps.contains(u"Reading Sales"_s));
    EXPECT_FALSE(workspace->Status()->IsBusy());
    EXPECT_TRUE(workspace->Status()->Progress().isNull());
    EXPECT_FALSE(workspace->Status()->HasError());

    // Clearing the stored table that is gone takes its problem away.
    RowOf(*workspace, u"dbo.Gone"_s)->SetIsChecked(false);
    EXPECT_TRUE(workspace->Planning()->Problems().isEmpty());
    EXPECT_TRUE(workspace->CanScramble());
    // Unticking removes the entry from the stored options as well; otherwise the next read would
    // list the table again.
    EXPECT_FALSE(Stored().Tables.Contains(u"dbo.Gone"));
}

TEST_F(Workspace, StoredTablesTheDatabaseLacksFollowInTheirStoredOrder) {
    sql_->Read = [](const SqlTarget&, std::stop_token) { return SmallSchema(); };
    // The stored order of the three missing tables, Zeta, alpha, Mid, differs from their order by
    // name, alpha, Mid, Zeta. That lets the test tell which of the two orders the rows and the
    // problems use.
    auto workspace = Open(Ticking({u"dbo.Zeta"_s, u"dbo.Customer"_s, u"dbo.alpha"_s, u"dbo.Mid"_s}));
    Read(*workspace);
    EXPECT_EQ(Names(workspace->TableList()->Tables()),
              (QStringList{u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s, u"dbo.Zeta"_s,
                           u"dbo.alpha"_s, u"dbo.Mid"_s}));
    // The plan names them by name, as it takes the ticked tables.
    EXPECT_EQ(workspace->Planning()->Problems(),
              (QStringList{u"dbo.alpha is not in the database."_s, u"dbo.Mid is not in the database."_s,
                           u"dbo.Zeta is not in the database."_s}));
    // A tick added later goes after them; the stored order stays.
    RowOf(*workspace, u"dbo.Orders"_s)->SetIsChecked(true);
    EXPECT_EQ(StoredTables(workspace->Scramble().Options),
              (QStringList{u"dbo.Zeta"_s, u"dbo.Customer"_s, u"dbo.alpha"_s, u"dbo.Mid"_s, u"dbo.Orders"_s}));
}

TEST_F(Workspace, TheSalesDatabaseReadsAsTheUserSeesIt) {
    auto workspace = Shown(SalesSchema(), Sales::Options());
    // Of the seven columns five belong to dbo.Customer, as its row says below, so the other ticked
    // table accounts for two.
    EXPECT_EQ(workspace->Planning()->Summary(), u"2 tables, 7 columns change, 1 left out."_s);
    EXPECT_EQ(workspace->Planning()->Suggested(), u"dbo.Person is not ticked, and it looks personal."_s);
    ScrambleTableViewModel* person = RowOf(*workspace, u"dbo.Person"_s);
    EXPECT_EQ(person->TagText(), u"looks personal"_s);
    EXPECT_EQ(RowOf(*workspace, u"dbo.SessionCache"_s)->TagText(), u"left out"_s);
    EXPECT_EQ(RowOf(*workspace, u"dbo.Customer"_s)->RowsNowText(), u"500 rows"_s);
    EXPECT_EQ(RowOf(*workspace, u"dbo.Customer"_s)->ChangesText(), u"5 columns"_s);

    ForgetWrites();
    workspace->TickSuggestedCommand()->execute();
    EXPECT_EQ(Writes(), 1);
    EXPECT_TRUE(person->IsChecked());
    // Ticking dbo.Person adds one table and five columns, 7 + 5 = 12, while the count of those
    // left out stays at one.
    EXPECT_EQ(workspace->Planning()->Summary(), u"3 tables, 12 columns change, 1 left out."_s);
    EXPECT_FALSE(workspace->Planning()->HasSuggested());
    // With nothing left to suggest the command switches itself off.
    EXPECT_FALSE(workspace->TickSuggestedCommand()->CanExecute());
}

TEST_F(Workspace, AFailedReadKeepsWhatWasShown) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    ScrambleTableViewModel* selected = workspace->TableList()->SelectedTable();
    // The return type has to be spelled out, because a lambda that only throws would otherwise be
    // deduced to return void and would not fit the fake's signature.
    sql_->Read = [](const SqlTarget&, std::stop_token) -> DatabaseSchema {
        throw Sql::InvalidOperationException(u"The server went away. Try again later."_s);
    };
    Read(*workspace);
    EXPECT_EQ(workspace->Status()->Error(), u"The server went away. Try again later."_s);
    // Compares the pointer, not the name: a failed read must leave the row objects alone, so a
    // selection held elsewhere still points to a live row.
    EXPECT_EQ(workspace->TableList()->SelectedTable(), selected);
    EXPECT_EQ(workspace->TableList()->Tables().size(), 4u);
    EXPECT_TRUE(workspace->Planning()->Plan());
    EXPECT_FALSE(workspace->Status()->IsBusy());
}

TEST_F(Workspace, ACancelledReadSaysSoAndKeepsWhatWasShown) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    // Set by the fake while the test polls it. The read has to run on another thread than the
    // test, since the fake does not return until a stop is requested and execute() would otherwise
    // never come back.
    std::atomic<bool> waiting{false};
    sql_->Read = [&waiting](const SqlTarget&, std::stop_token stop) -> DatabaseSchema {
        waiting = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // This exception marks the end as a cancellation, so the workspace shows a message and no
        // error, unlike the failed read above.
        throw OperationCanceledException();
    };
    workspace->ReadCommand()->execute();
    // Cancelling only after the fake has been entered makes sure that a running read is stopped,
    // and not one that has yet to begin.
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    EXPECT_TRUE(workspace->Status()->IsBusy());
    EXPECT_FALSE(workspace->ReadCommand()->CanExecute());  // not twice
    EXPECT_FALSE(workspace->PreviewCommand()->CanExecute());
    ASSERT_TRUE(workspace->ReadCancelCommand()->CanExecute());
    workspace->ReadCancelCommand()->execute();
    // Waits for the read to wind down before looking at the outcome, because execute() on the
    // cancel command only requests the stop.
    ASSERT_TRUE(WaitUntil([&] { return !workspace->Status()->IsBusy(); }));
    EXPECT_EQ(workspace->Status()->Message(), u"Cancelled. The database was not read."_s);
    EXPECT_FALSE(workspace->Status()->HasError());
    EXPECT_EQ(workspace->TableList()->Tables().size(), 4u);
}

TEST_F(Workspace, ASecondReadKeepsTheSelectionByName) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Orders"_s}));
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Log"_s));
    // The database now names it in other letters.
    sql_->Read = [](const SqlTarget&, std::stop_token) {
        DatabaseSchema schema = SmallSchema();
        // The tables are copied out into a vector, renamed there and put back as a new List.
        std::vector<Sql::Schema::TableInfo> tables = schema.Tables.Items();
        for (auto& table : tables)
            if (table.Name == u"Log"_s)
                table.Name = u"LOG"_s;
        schema.Tables = List<Sql::Schema::TableInfo>(std::move(tables));
        return schema;
    };
    Read(*workspace);
    ASSERT_TRUE(workspace->TableList()->SelectedTable());
    // The selection is found again in any case and takes on the database's new spelling.
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.LOG"_s);

    // Gone: the first ticked table.
    sql_->Read = [](const SqlTarget&, std::stop_token) {
        DatabaseSchema schema = SmallSchema();
        std::vector<Sql::Schema::TableInfo> tables;
        for (const auto& table : schema.Tables)
            if (table.Name != u"Log"_s)
                tables.push_back(table);
        schema.Tables = List<Sql::Schema::TableInfo>(std::move(tables));
        return schema;
    };
    Read(*workspace);
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.Orders"_s);

    // Nothing ticked: the first table.
    RowOf(*workspace, u"dbo.Orders"_s)->SetIsChecked(false);
    // The selection has to be cleared as well. Unticking leaves dbo.Orders selected, and the read
    // would then keep it by name instead of falling back to the first table.
    workspace->TableList()->SetSelectedTable(nullptr);
    Read(*workspace);
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.Customer"_s);
}

// ---- Passwords

class Passwords : public Workspace {
protected:
    // The read of a SQL login as the real service does it: without a known
    // password it asks; a wrong one is forgotten and refused.
    void ServerWants(const QString& password) {
        // The password is captured by value because the lambda outlives this call. UserName is
        // dereferenced unchecked, so this fake needs a target with a SQL login.
        sql_->Read = [this, password](const SqlTarget& target, std::stop_token) {
            const std::optional<QString> known = passwords_->Get(target.Server, *target.UserName);
            // The last argument of the exception tells the two refusals apart: false when no
            // password was known, true when the one given was turned down.
            if (!known)
                throw Sql::SqlPasswordRequiredException(target.Server, *target.UserName, false);
            if (*known != password) {
                // The wrong password is dropped before the refusal is thrown, so that a later read
                // does not find it again and fail with it once more.
                passwords_->Forget(target.Server, *target.UserName);
                throw Sql::SqlPasswordRequiredException(target.Server, *target.UserName, true);
            }
            return SmallSchema();
        };
    }
    static Services::SqlPasswordAnswer Answer(const QString& password) { return {password, false}; }
};

TEST_F(Passwords, ACancelledPromptReadsNothing) {
    ServerWants(u"right"_s);
    auto workspace = Open(Ticking({}), Target(SqlSignIn::SqlLogin));
    // The fake windows hand out these answers in order, one for each prompt, and an empty one
    // stands for a cancelled prompt.
    windows_.Passwords = {std::nullopt};
    Read(*workspace);
    // An entry reads server, user and message, split by bars. The message is empty here because no
    // password has been refused yet.
    EXPECT_EQ(windows_.Asked, QStringList{u"sql1|tester|"_s});
    // With no password known the workspace asks before it calls the service at all, so a cancelled
    // prompt leaves the count at zero.
    EXPECT_EQ(sql_->Reads.load(), 0);
    EXPECT_EQ(workspace->Status()->Error(), u"No password was given, so the database was not read."_s);
    EXPECT_TRUE(workspace->TableList()->Tables().empty());
}

TEST_F(Passwords, ARefusedPasswordIsAskedForOnceMoreWithTheServersWords) {
    ServerWants(u"right"_s);
    auto workspace = Open(Ticking({}), Target(SqlSignIn::SqlLogin));
    windows_.Passwords = {Answer(u"wrong"_s), Answer(u"right"_s)};
    Read(*workspace);
    const QString refused = Sql::SqlPasswordRequiredException(u"sql1"_s, u"tester"_s, true).Message();
    // The second prompt carries the refusal's own message after the last bar, so the user learns
    // why the question comes again.
    EXPECT_EQ(windows_.Asked, (QStringList{u"sql1|tester|"_s, u"sql1|tester|"_s + refused}));
    EXPECT_EQ(sql_->Reads.load(), 2);
    EXPECT_FALSE(workspace->Status()->HasError());
    EXPECT_EQ(workspace->TableList()->Tables().size(), 4u);
}

TEST_F(Passwords, ASecondRefusalIsShown) {
    ServerWants(u"right"_s);
    auto workspace = Open(Ticking({}), Target(SqlSignIn::SqlLogin));
    // The third answer would be accepted, but it must stay unused: one repeat is the limit, so two
    // prompts and two reads are expected and the second refusal becomes the error.
    windows_.Passwords = {Answer(u"wrong"_s), Answer(u"still wrong"_s), Answer(u"right"_s)};
    Read(*workspace);
    EXPECT_EQ(windows_.Asked.size(), 2);
    EXPECT_EQ(sql_->Reads.load(), 2);
    EXPECT_EQ(workspace->Status()->Error(), Sql::SqlPasswordRequiredException(u"sql1"_s, u"tester"_s, true).Message());
    EXPECT_TRUE(workspace->TableList()->Tables().empty());
}

TEST_F(Passwords, AWindowsSignInIsNeverAskedFor) {
    sql_->Read = [](const SqlTarget&, std::stop_token) { return SmallSchema(); };
    auto workspace = Open(Ticking({}));
    Read(*workspace);
    // The fake read would accept any target, so what counts here is that no prompt came up for the
    // Windows sign-in.
    EXPECT_TRUE(windows_.Asked.isEmpty());
    EXPECT_EQ(workspace->TableList()->Tables().size(), 4u);
}

// ---- Filter and ticks

TEST_F(Workspace, TheFilterShowsNamesHoldingItInAnyCase) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    ScrambleTableViewModel* selected = RowOf(*workspace, u"dbo.Log"_s);
    workspace->TableList()->SetSelectedTable(selected);
    // The blanks around the text are trimmed and case is ignored, so this finds dbo.Customer.
    workspace->TableList()->SetFilter(u"  cUsT "_s);
    EXPECT_EQ(Names(workspace->TableList()->ShownTables()), QStringList{u"dbo.Customer"_s});
    EXPECT_EQ(workspace->TableList()->ShownModel()->rowCount(), 1);
    // The tick state is judged over the rows on show. Customer alone is ticked, which gives true.
    // The filter "o" below matches all four names, of which one is ticked, and gives none for
    // mixed. No ticked row on show, or no row at all, gives false.
    EXPECT_EQ(workspace->TableList()->AllTicked(), true);
    EXPECT_FALSE(selected->IsShown());
    EXPECT_EQ(workspace->TableList()->SelectedTable(), selected);  // the filter never changes the selection
    // A selected row that the filter hides has no place among the shown rows, which the index
    // tells as -1.
    EXPECT_EQ(workspace->TableList()->SelectedShownIndex(), -1);
    workspace->TableList()->SetFilter(u"o"_s);
    EXPECT_EQ(Names(workspace->TableList()->ShownTables()),
              (QStringList{u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}));
    EXPECT_EQ(workspace->TableList()->AllTicked(), std::nullopt);
    workspace->TableList()->SetFilter(u"sales."_s);
    EXPECT_EQ(Names(workspace->TableList()->ShownTables()), QStringList{u"sales.Contact"_s});
    EXPECT_EQ(workspace->TableList()->AllTicked(), false);
    workspace->TableList()->SetFilter(u"nothing like it"_s);
    EXPECT_TRUE(workspace->TableList()->ShownTables().empty());
    EXPECT_EQ(workspace->TableList()->AllTicked(), false);
}

TEST_F(Workspace, TickingAllTicksTheTablesOnShowInOneWrite) {
    // In these cases the outcome follows from the rows on show and not from the value written: if
    // they are all ticked they are cleared, otherwise they all become ticked. That is why false
    // ticks a mixed list in the first case but clears a full one in the third. In the last case
    // "log" leaves one ticked row on show, so only dbo.Log is cleared.
    const struct {
        const char* name;
        QStringList ticked;
        const char* filter;
        std::optional<bool> value;
        QStringList after;
    } cases[] = {
        {"mixed, written false: all become ticked", {u"dbo.Customer"_s}, "", false,
         {u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}},
        {"mixed, written none: all become ticked", {u"dbo.Customer"_s}, "", std::nullopt,
         {u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}},
        {"all ticked, written false: cleared", {u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}, "",
         false, {}},
        {"none ticked, written true", {}, "", true, {u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}},
        {"hidden rows keep their ticks", {u"sales.Contact"_s}, "dbo.", true,
         {u"dbo.Customer"_s, u"dbo.Log"_s, u"dbo.Orders"_s, u"sales.Contact"_s}},
        {"hidden rows keep their ticks when cleared", {u"dbo.Log"_s, u"sales.Contact"_s}, "log", false,
         {u"sales.Contact"_s}},
    };
    for (const auto& c : cases) {
        auto workspace = Shown(SmallSchema(), Ticking(c.ticked));
        workspace->TableList()->SetFilter(QString::fromLatin1(c.filter));
        ForgetWrites();
        workspace->TableList()->SetAllTicked(c.value);
        EXPECT_EQ(Ticked(*workspace), c.after) << c.name;
        // Up to four rows change, yet the options are written once and not once per row.
        EXPECT_EQ(Writes(), 1) << c.name;
        QStringList stored = StoredTables(Stored());
        // New ticks are stored behind the older ones, so with sales.Contact ticked first the
        // stored order differs from the row order. Sorting in any case brings both into line for
        // the comparison.
        stored.sort(Qt::CaseInsensitive);
        EXPECT_EQ(stored, c.after) << c.name;
    }
}

TEST_F(Workspace, UntickingDropsTheTablesColumnChoices) {
    ScrambleOptions options = Ticking({u"dbo.Customer"_s});
    // With hands back the changed map, so its result has to be assigned for the column choice to
    // take hold.
    options.Tables =
        options.Tables.With(u"dbo.Customer"_s, Veilwork::TableScramble{Veilwork::NameMap<ColumnScramble>{
                                                   {u"Email"_s, ColumnScramble{.Rule = ScrambleRule::Null}}}});
    auto workspace = Shown(SmallSchema(), options);
    ScrambleTableViewModel* customer = RowOf(*workspace, u"dbo.Customer"_s);
    EXPECT_TRUE(workspace->CanResetColumns());
    ForgetWrites();
    // Clearing the tick removes the whole entry, and the choice for Email goes with it. Ticking
    // the table again therefore starts from an entry without choices, which is what the lines
    // below check.
    customer->SetIsChecked(false);
    EXPECT_EQ(Writes(), 1);
    EXPECT_FALSE(Stored().Tables.Contains(u"dbo.Customer"));
    EXPECT_FALSE(customer->HasColumns());
    customer->SetIsChecked(true);
    // Kept in a local because Find returns a pointer into these options, which have to live as
    // long as the pointer is used.
    const ScrambleOptions saved = Stored();
    const auto* entry = saved.Tables.Find(u"dbo.Customer");
    ASSERT_TRUE(entry);
    // A ticked table without choices may be stored with no value or with an empty set of columns.
    // Both mean the same, so both pass.
    EXPECT_TRUE(!*entry || (*entry)->Columns.empty());
    EXPECT_TRUE(customer->HasColumns());
    EXPECT_FALSE(workspace->CanResetColumns());
}

TEST_F(Workspace, TickingTheSuggestedTablesTicksThemAllInOneWrite) {
    auto workspace = Shown(SmallSchema(), Ticking({}));
    // dbo.Log is not ticked either but does not look personal, so it is neither named here nor
    // ticked by the command.
    EXPECT_EQ(workspace->Planning()->Suggested(),
              u"3 tables not ticked look personal: dbo.Customer, dbo.Orders, sales.Contact."_s);
    EXPECT_EQ(workspace->Planning()->TickSuggestedText(), u"Tick them"_s);
    ForgetWrites();
    workspace->TickSuggestedCommand()->execute();
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(Ticked(*workspace), (QStringList{u"dbo.Customer"_s, u"dbo.Orders"_s, u"sales.Contact"_s}));
    EXPECT_FALSE(workspace->Planning()->HasSuggested());
}

TEST_F(Workspace, SelectingNearbyMovesWithinTheTablesOnShow) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Log"_s}));
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.Log"_s);
    workspace->TableList()->selectNearby(1);
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.Orders"_s);
    // Ten steps from dbo.Orders would run past the end, so the move stops at the last row on show.
    workspace->TableList()->selectNearby(10);
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"sales.Contact"_s);
    workspace->TableList()->SetFilter(u"dbo"_s);
    // The filter has just hidden the selected sales.Contact, so there is no place to step from.
    // One step back then lands on the last of the three dbo rows, dbo.Orders.
    workspace->TableList()->selectNearby(-1);  // hidden: from the end
    EXPECT_EQ(workspace->TableList()->SelectedTable()->Name(), u"dbo.Orders"_s);
}

// ---- Settings

TEST_F(Workspace, TheBatchSizeIsCoercedOnceInItsSetter) {
    // The number is rounded first, with halves going to the even neighbour: 1.5 and 2.5 both
    // become 2, and 0.5 becomes 0. Nothing typed or a result below 1 falls back to 5000, and a
    // number beyond the 32-bit range is held at its upper end, 2147483647.
    const struct {
        std::optional<const char*> typed;
        int32_t stored;
    } cases[] = {{std::nullopt, 5000}, {"0", 5000},  {"0.5", 5000},  {"-3", 5000},
                 {"1.5", 2},           {"2.5", 2},   {"1000000", 1000000}, {"3000000000", 2147483647}};
    for (const auto& c : cases) {
        ScrambleOptions options;
        // Differs from all the expected results, so each case is a real change and must give
        // exactly one signal and one write. Starting from 5000, a fallback to 5000 would change
        // nothing.
        options.BatchSize = 777;
        auto workspace = Shown(SmallSchema(), options);
        // Attached after the workspace is shown, so it counts the signals of the edit below and
        // none from loading.
        QSignalSpy announced(workspace->Settings(), &RunSettingsViewModel::BatchSizeChanged);
        ForgetWrites();
        workspace->Settings()->SetBatchSizeValue(c.typed ? QVariant(QString::fromLatin1(*c.typed)) : QVariant());
        EXPECT_EQ(workspace->Settings()->BatchSize(), c.stored) << c.typed.value_or("none");
        EXPECT_EQ(workspace->Settings()->BatchSizeValue(), QVariant(c.stored));
        EXPECT_EQ(announced.count(), 1) << c.typed.value_or("none");
        EXPECT_EQ(Writes(), 1);
        EXPECT_EQ(Stored().BatchSize, c.stored);
    }
}

TEST_F(Workspace, TheSeedIsStoredAsAWholeNumber) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    workspace->Settings()->SetSeedValue(u"7.5"_s);
    EXPECT_EQ(Stored().Seed, 8);
    EXPECT_EQ(workspace->Settings()->SeedValue(), QVariant(8));
    workspace->Settings()->SetSeedValue(9.5);
    EXPECT_EQ(Stored().Seed, 10);
    // A null value is a seed that was cleared. It is stored as no seed, which is not the same as
    // zero.
    workspace->Settings()->SetSeedValue(QVariant::fromValue(nullptr));
    EXPECT_EQ(Stored().Seed, std::nullopt);
    EXPECT_TRUE(workspace->Settings()->SeedValue().isNull());
    workspace->Settings()->SetSeedValue(u"-99999999999"_s);
    // The text lies below the 32-bit range and is held at its lower end. That is written as a
    // subtraction because 2147483648 does not fit an int before the minus sign is applied.
    EXPECT_EQ(Stored().Seed, -2147483647 - 1);
}

TEST_F(Workspace, ALocaleWithoutFakeDataStopsThePlan) {
    ScrambleOptions options = Ticking({u"dbo.Customer"_s});
    options.Locale = u"xx"_s;
    auto workspace = Shown(SmallSchema(), options);
    ASSERT_EQ(workspace->Planning()->Problems().size(), 1);
    EXPECT_TRUE(
        workspace->Planning()->Problems().front().startsWith(u"Veilwork can not make names and addresses in xx."_s))
        << workspace->Planning()->Problems().front().toStdString();
    // Here there is no plan at all, so whatever comes from it goes too: the summary, the
    // suggestions, although other personal-looking tables are not ticked, and the changes text of
    // the row.
    EXPECT_FALSE(workspace->Planning()->Plan());
    EXPECT_FALSE(workspace->Planning()->HasSummary());
    EXPECT_FALSE(workspace->Planning()->HasSuggested());
    EXPECT_FALSE(workspace->CanScramble());
    EXPECT_FALSE(workspace->CanPreview());
    EXPECT_EQ(RowOf(*workspace, u"dbo.Customer"_s)->ChangesText(), u""_s);
    // Picking a language with data plans again.
    workspace->Settings()->SetSelectedLocaleIndex(0);
    EXPECT_EQ(Stored().Locale, u"en"_s);
    EXPECT_TRUE(workspace->Planning()->Plan());
    EXPECT_TRUE(workspace->Planning()->Problems().isEmpty());
}

TEST_F(Workspace, EachSettingIsWrittenOnceAndPlanned) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    ForgetWrites();
    workspace->Settings()->SetFireTriggers(true);
    workspace->Settings()->SetSelectedLocaleIndex(7);
    workspace->Settings()->SetSeedValue(42);
    workspace->Settings()->SetFireTriggers(true);  // the same: nothing
    // Triggers, locale and seed make three writes. Setting the triggers to the value they already
    // have adds none.
    EXPECT_EQ(Writes(), 3);
    const ScrambleOptions stored = Stored();
    EXPECT_TRUE(stored.FireTriggers);
    EXPECT_EQ(stored.Locale, u"de"_s);
    EXPECT_EQ(stored.Seed, 42);
}

// ---- Column choices

TEST_F(Workspace, AColumnChoiceIsWrittenAndItsRowUpdatedInPlace) {
    auto workspace = Shown(SalesSchema(), Sales::Options());
    ScrambleTableViewModel* customer = RowOf(*workspace, u"dbo.Customer"_s);
    workspace->TableList()->SetSelectedTable(customer);
    // A copy of the row pointers from before the edits, to tell later whether the rows were
    // updated or replaced.
    const std::vector<ScrambleColumnViewModel*> rows = customer->Columns();
    ScrambleColumnViewModel* email = nullptr;
    for (ScrambleColumnViewModel* row : rows)
        if (row->Name() == u"Email"_s)
            email = row;
    ASSERT_TRUE(email);
    ForgetWrites();
    // The choice is looked up by its rule, so the test does not depend on where Mask stands in the
    // list.
    for (int i = 0; i < int(email->RuleChoices().size()); ++i)
        if (email->RuleChoices()[size_t(i)]->Rule() == ScrambleRule::Mask)
            email->SetSelectedRuleIndex(i);
    email->SetKeepValue(6);
    // The rule and the number to keep are two edits, each with a write of its own.
    EXPECT_EQ(Writes(), 2);
    const ScrambleOptions saved = Stored();
    // The column is stored as Email and found as email, so column names are matched in any case,
    // like table names.
    const ColumnScramble* stored = (*saved.Tables.Find(u"dbo.Customer"))->Columns.Find(u"email");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Rule, ScrambleRule::Mask);
    EXPECT_EQ(stored->Keep, 6);
    EXPECT_EQ(customer->Columns(), rows);  // the same row objects
    EXPECT_EQ(email->AutomaticSetting(), u"keeps the last 6"_s);
    EXPECT_TRUE(email->IsChosen());
    // Email is changed by the mask just as it was before the choice, so the count stays at seven.
    EXPECT_EQ(workspace->Planning()->Summary(), u"2 tables, 7 columns change, 1 left out."_s);
    EXPECT_TRUE(workspace->CanResetColumns());

    ForgetWrites();
    workspace->ResetColumnsCommand()->execute();
    EXPECT_EQ(Writes(), 1);
    // Only the choices are dropped; the table keeps its entry and so stays ticked.
    EXPECT_TRUE((*Stored().Tables.Find(u"dbo.Customer"))->Columns.empty());
    // The pointers in rows are compared but not followed here, because the reset has replaced the
    // row objects. The same goes for email from this point on.
    EXPECT_NE(customer->Columns(), rows);  // made afresh
    EXPECT_FALSE(workspace->CanResetColumns());
}

TEST_F(Workspace, ColumnRowsBelongToTheSelectedTickedTableOnly) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s, u"dbo.Orders"_s}));
    ScrambleTableViewModel* customer = RowOf(*workspace, u"dbo.Customer"_s);
    ScrambleTableViewModel* orders = RowOf(*workspace, u"dbo.Orders"_s);
    ScrambleTableViewModel* log = RowOf(*workspace, u"dbo.Log"_s);
    // dbo.Customer has its column rows without being picked, because the read selected it as the
    // first ticked table.
    EXPECT_EQ(customer->Columns().size(), 5u);
    workspace->TableList()->SetSelectedTable(orders);
    EXPECT_FALSE(customer->HasColumns());
    EXPECT_EQ(orders->Columns().size(), 3u);
    workspace->TableList()->SetSelectedTable(log);
    EXPECT_FALSE(orders->HasColumns());
    // Being selected is not enough: dbo.Log gets column rows only once it is ticked as well, which
    // then happens at once and without a new read.
    EXPECT_FALSE(log->HasColumns());
    EXPECT_FALSE(workspace->CanPreview());
    log->SetIsChecked(true);
    EXPECT_TRUE(log->HasColumns());
}

TEST_F(Workspace, AListFileThatCannotBeWrittenKeepsTheEditInMemory) {
    auto workspace = Shown(SmallSchema(), Ticking({}));
    // Called after the workspace is shown, so the tick below is the write that fails.
    BlockWrites();
    RowOf(*workspace, u"dbo.Customer"_s)->SetIsChecked(true);
    EXPECT_TRUE(workspace->Status()->Error().startsWith(u"Could not save the scramble: "_s))
        << workspace->Status()->Error().toStdString();
    // The edit stays in the workspace's own options and is planned as usual, so the user loses
    // nothing on screen while the error tells that it was not saved.
    EXPECT_TRUE(workspace->Scramble().Options.Tables.Contains(u"dbo.Customer"));
    EXPECT_EQ(workspace->Planning()->Summary(), u"1 table, 3 columns change."_s);
}

// ---- What the commands can do

TEST_F(Workspace, CommandsCanRunWhenTheirRulesHold) {
    auto workspace = Shown(SmallSchema(), Ticking({u"dbo.Customer"_s}));
    EXPECT_TRUE(workspace->CanPreview());
    EXPECT_TRUE(workspace->CanScramble());
    EXPECT_FALSE(workspace->CanResetColumns());  // no column choice stored
    EXPECT_TRUE(workspace->CanTickSuggested());

    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Log"_s));
    // The preview is about the selected table, so it depends on that one being ticked, even while
    // dbo.Customer still is.
    EXPECT_FALSE(workspace->CanPreview());  // not ticked
    workspace->TableList()->SetSelectedTable(nullptr);
    EXPECT_FALSE(workspace->CanPreview());
    EXPECT_TRUE(workspace->TableList()->ShowsPickHint());

    // A ticked table whose plan changes nothing.
    RowOf(*workspace, u"dbo.Customer"_s)->SetIsChecked(false);
    RowOf(*workspace, u"dbo.Log"_s)->SetIsChecked(true);
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Log"_s));
    EXPECT_EQ(RowOf(*workspace, u"dbo.Log"_s)->ChangesText(), u"nothing changes"_s);
    EXPECT_FALSE(workspace->CanPreview());
    // A ticked table is not enough for a scramble; the plan has to change something.
    EXPECT_FALSE(workspace->CanScramble());
    EXPECT_FALSE(workspace->ScrambleCommand()->CanExecute());
}

}  // namespace
}  // namespace Vantrel::App::Tests
