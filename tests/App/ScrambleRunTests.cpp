// The workspace's run side: the confirmation's texts and rules, the result
// texts, the preview grid, and the preview and scramble against the
// application's loopback SQL Server with the data checked at the server;
// stopping a run, a failed backup, and the event loop turning while the
// server is slow.

#include "Core/Async/Async.h"
#include "Core/Identity/AccountCredential.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Veilwork/ScramblePlanner.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/ScramblePreviewViewModel.h"
#include "app/Workspace/WorkspaceTexts.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/app-server/ScrambleChecks.h"

#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Sql::SqlSignIn;
using Sql::SqlTarget;
using Sql::Schema::DatabaseSchema;
using Testing::Scramble::AppServer;
using Veilwork::List;
using Veilwork::ScrambleOptions;
using Veilwork::ScramblePlan;
using Veilwork::ScramblePreviewRow;
using Workspace::ConfirmationViewModel;
using Workspace::PreviewCellViewModel;
using Workspace::PreviewColumnViewModel;
using Workspace::ScramblePreviewViewModel;
using Workspace::ScrambleTableViewModel;
using Workspace::StatusViewModel;
using Workspace::WorkspaceViewModel;
namespace Sales = Testing::Scramble::Sales;

using Texts = InEnglish;

// ---- The confirmation's body text

// SmallSchema with the row counts given (none: unknown), planned for `tables`.
ScramblePlan PlanWith(const QStringList& tables, std::map<QString, std::optional<int64_t>> rows) {
    // The schema's table list is replaced, not edited: its items are copied to a vector, changed
    // there and wrapped in a new list at the end.
    DatabaseSchema schema = SmallSchema();
    std::vector<Sql::Schema::TableInfo> all = schema.Tables.Items();
    for (auto& table : all) {
        // There are three cases. A table missing from the map keeps the size SmallSchema gave it,
        // one mapped to nullopt loses its size and so has an unknown count, and one mapped to a
        // number gets a new size holding that row count.
        const auto count = rows.find(table.FullName());
        if (count == rows.end())
            continue;
        table.Space.reset();
        if (count->second) {
            table.Space = Sql::Schema::TableSpace{};
            table.Space->Rows = *count->second;
        }
    }
    schema.Tables = List<Sql::Schema::TableInfo>(std::move(all));
    // Planned for a fixed date, so the texts do not depend on the day of the run.
    return Veilwork::ScramblePlanner::Plan(schema, Ticking(tables), Platform::DateTime(2026, 5, 1));
}

TEST_F(Texts, TheConfirmationSaysWhatChangesAndAboutHowManyRows) {
    // The ending is the same in each case below, so only the counted beginning is listed there.
    const QString tail =
        u", in place, one table at a time; each table is scrambled whole or left as it was. It can not be undone, so "
        "only scramble a test or dev copy, never the live database. The database is read again first, so the "
        "scramble fits it as it is now."_s;
    // The columns add up: 2 in sales.Contact and 3 in dbo.Customer make 5. Row counts are summed
    // before the word is chosen, so 1 and 0 give 1 row while 1 and 1 give 2 rows. An unknown count
    // adds nothing to a known one, and with no count known the rows are not mentioned.
    const struct {
        const char* name;
        QStringList tables;
        std::map<QString, std::optional<int64_t>> rows;
        const char* start;
    } cases[] = {
        {"one table of one row", {u"sales.Contact"_s}, {{u"sales.Contact"_s, 1}},
         "This changes 2 columns in 1 table of Sales, about 1 row"},
        {"counts of 1 and 0", {u"sales.Contact"_s, u"dbo.Customer"_s}, {{u"sales.Contact"_s, 1}, {u"dbo.Customer"_s, 0}},
         "This changes 5 columns in 2 tables of Sales, about 1 row"},
        {"counts of 1 and 1", {u"sales.Contact"_s, u"dbo.Customer"_s}, {{u"sales.Contact"_s, 1}, {u"dbo.Customer"_s, 1}},
         "This changes 5 columns in 2 tables of Sales, about 2 rows"},
        {"a count and an unknown one", {u"sales.Contact"_s, u"dbo.Customer"_s},
         {{u"sales.Contact"_s, 1234}, {u"dbo.Customer"_s, std::nullopt}},
         "This changes 5 columns in 2 tables of Sales, about 1,234 rows"},
        {"no count known", {u"sales.Contact"_s}, {{u"sales.Contact"_s, std::nullopt}},
         "This changes 2 columns in 1 table of Sales"},
    };
    for (const auto& c : cases) {
        const ScramblePlan plan = PlanWith(c.tables, c.rows);
        ScrambleOptions options = Ticking(c.tables);
        EXPECT_EQ(Workspace::WorkspaceTexts::ConfirmText(plan, options, u"Sales"_s),
                  QString::fromLatin1(c.start) + tail)
            << c.name;
    }
    const ScramblePlan plan = PlanWith({u"sales.Contact"_s}, {{u"sales.Contact"_s, 1}});
    ScrambleOptions options = Ticking({u"sales.Contact"_s});
    // Both extra sentences come after the common ending, the seed's before the triggers'. The test
    // matches the end of the text, so nothing may follow them.
    options.Seed.reset();
    options.FireTriggers = true;
    EXPECT_TRUE(Workspace::WorkspaceTexts::ConfirmText(plan, options, u"Sales"_s)
                    .endsWith(u"as it is now. With no seed, the values will not match the preview. The tables' "
                              "triggers fire as rows change."_s));
}

// Each pair is one table's row count and its notes. The tables share one name, which does no harm
// because the texts made from this summary count tables and do not name them.
Veilwork::ScrambleSummary Summary(std::vector<std::pair<int64_t, QStringList>> tables) {
    std::vector<Veilwork::ScrambledTable> done;
    for (auto& [rows, notes] : tables)
        done.push_back({u"dbo.T"_s, rows, {}, List<QString>(std::vector<QString>(notes.begin(), notes.end()))});
    return {List<Veilwork::ScrambledTable>(std::move(done)), std::nullopt};
}

TEST_F(Texts, TheResultCountsRowsAndTablesAndCarriesTheNotes) {
    // The rows are summed over the tables: 500 + 304 + 400 = 1204, grouped as 1,204.
    EXPECT_EQ(Workspace::WorkspaceTexts::Done(Summary({{500, {}}, {304, {}}, {400, {}}})), u"1,204 rows in 3 tables"_s);
    EXPECT_EQ(Workspace::WorkspaceTexts::Done(Summary({{1, {}}})), u"1 row in 1 table"_s);
    EXPECT_EQ(Workspace::WorkspaceTexts::Done(Summary({})), u"0 rows in 0 tables"_s);

    // Each note is led by a space so that the text can be put straight after a finished sentence.
    // Without notes it is empty and leaves no stray space.
    EXPECT_EQ(Workspace::WorkspaceTexts::NotesText(Summary({{1, {}}})), u""_s);
    // A note that several tables share is shown once, at the place where it first came up: A, B, A
    // becomes A. B.
    EXPECT_EQ(Workspace::WorkspaceTexts::NotesText(Summary({{1, {u"A."_s}}, {1, {u"B."_s, u"A."_s}}})), u" A. B."_s);
    // At most three notes are written out and the rest are counted: five different notes leave two
    // for the closing words.
    EXPECT_EQ(
        Workspace::WorkspaceTexts::NotesText(Summary({{1, {u"A."_s, u"B."_s}}, {1, {u"C."_s, u"D."_s, u"E."_s}}})),
        u" A. B. C. And 2 more."_s);
    // Notes are compared with their case, so A. and a. count as two.
    EXPECT_EQ(Workspace::WorkspaceTexts::NotesText(Summary({{1, {u"A."_s, u"a."_s, u"B."_s}}})), u" A. a. B."_s);
}

TEST_F(Texts, SafeNameReplacesWhatAFileNameCannotHold) {
    // Each character that can not be used becomes one underscore, so the name keeps its length and
    // stays recognisable.
    EXPECT_EQ(Workspace::WorkspaceTexts::SafeName(u"Sales/2026:copy"_s), u"Sales_2026_copy"_s);
    EXPECT_EQ(Workspace::WorkspaceTexts::SafeName(u"a\\b*c?d\"e<f>g|h"_s), u"a_b_c_d_e_f_g_h"_s);
    // A QString can hold a NUL in its middle, while a C-style file call would end the name there,
    // so it has to be replaced like the others.
    const QString withNul = QString(u"a"_s) + QChar(0) + u"b"_s;
    EXPECT_EQ(Workspace::WorkspaceTexts::SafeName(withNul), u"a_b"_s);
    // Letters outside ASCII, spaces and dots are allowed in file names and must come through
    // unchanged.
    EXPECT_EQ(Workspace::WorkspaceTexts::SafeName(u"Ünïcode name.db"_s), u"Ünïcode name.db"_s);
}

// ---- The confirmation

TEST_F(Texts, TheDatabasesNameTypedInAnyCaseConfirms) {
    // White space around the name is ignored, tabs and line breaks included, and so is case. A
    // space inside the name, a shorter name or a longer one does not confirm.
    const struct {
        const char* typed;
        bool can;
    } cases[] = {{"Sales", true}, {"  sALES ", true}, {"\tsales\n", true}, {"Sal es", false},
                 {"", false},     {"Sales2", false},  {"Sale", false}};
    for (const auto& c : cases) {
        // A new confirmation for each case, because a successful confirm leaves it confirmed and
        // would colour the next one.
        ConfirmationViewModel choices(u"Scramble Sales on sql1?"_s, u"Body."_s, u"Sales"_s, true, false, true);
        choices.SetTyped(QString::fromLatin1(c.typed));
        EXPECT_EQ(choices.CanScramble(), c.can) << c.typed;
        // confirm checks the name itself and says whether it took effect, so a call made while the
        // button should be off still confirms nothing.
        EXPECT_EQ(choices.confirm(), c.can) << c.typed;
        EXPECT_EQ(choices.Confirmed(), c.can) << c.typed;
    }
}

TEST_F(Texts, AzureSqlOffersNoBackup) {
    // The remembered choice asks for a backup, but the server can not take one, and that wins both
    // at the start and after the attempt to switch it on below.
    ConfirmationViewModel azure(u"t"_s, u"d"_s, u"Sales"_s, false, true, true);
    EXPECT_FALSE(azure.BackUp());
    azure.SetBackUp(true);
    EXPECT_FALSE(azure.BackUp());
    EXPECT_EQ(azure.BackUpNote(), u"Azure SQL keeps its own point-in-time backups, so Vantrel does not back it up."_s);
    ConfirmationViewModel server(u"t"_s, u"d"_s, u"Sales"_s, true, true, false);
    EXPECT_TRUE(server.BackUp());
    EXPECT_TRUE(server.BackUpNote().startsWith(u"A copy-only backup"_s));
    EXPECT_EQ(server.TypePrompt(), u"Type Sales to confirm. Its personal data is changed for good."_s);
    // The current choices come back in the form in which they are stored, the backup first and
    // then the last constructor argument, so the next confirmation can start from them.
    EXPECT_EQ(server.Defaults(), (Services::ScrambleDefaults{true, false}));
}

// ---- The preview grid

Veilwork::ScramblePreview Preview(QStringList key, QStringList columns, std::vector<ScramblePreviewRow> rows) {
    // The fields follow the order of the preview's members: table, key names, column names, rows,
    // notes. The single fixed note lets a test see that notes are passed on.
    return {u"dbo.Customer"_s, List<QString>(std::vector<QString>(key.begin(), key.end())),
            List<QString>(std::vector<QString>(columns.begin(), columns.end())), List<ScramblePreviewRow>(std::move(rows)),
            List<QString>(std::vector<QString>{u"A note."_s})};
}

using Texts_ = Platform::SharedList<std::optional<QString>>;

TEST_F(Texts, ColumnWidthsFollowTheLongestText) {
    // The numbers fit 7.5 for each character plus 16, held between 70 and 260: 20 characters give
    // 150 + 16 = 166 and 8 give 76. Five would give 53.5 and are raised to 70; 40 would give 316
    // and are cut to 260.
    EXPECT_EQ(ScramblePreviewViewModel::Width({QString(20, u'x')}), 166);
    EXPECT_EQ(ScramblePreviewViewModel::Width({QString(5, u'x')}), 70);
    EXPECT_EQ(ScramblePreviewViewModel::Width({QString(8, u'x')}), 76);
    EXPECT_EQ(ScramblePreviewViewModel::Width({QString(40, u'x'), u"y"_s}), 260);
    EXPECT_EQ(ScramblePreviewViewModel::Width({}), 70);
    EXPECT_EQ(ScramblePreviewViewModel::Width({u"😀😀"_s}), 70);  // four UTF-16 units
}

TEST_F(Texts, APreviewWithoutRowsHasColumnsFromTheirNames) {
    const ScramblePreviewViewModel grid(Preview({u"Id"_s}, {u"LastName"_s}, {}));
    EXPECT_EQ(grid.Text(), u"The table has no rows."_s);
    EXPECT_TRUE(grid.Rows().empty());
    // The column without a name sits between the key and the data and holds the words Before and
    // After, at a fixed width of 64. LastName has eight letters and so gets 76; Id is short and
    // gets the least width.
    EXPECT_EQ(grid.Columns(), (std::vector<PreviewColumnViewModel>{{u"Id"_s, 70}, {u""_s, 64}, {u"LastName"_s, 76}}));
    EXPECT_EQ(grid.Notes(), QStringList{u"A note."_s});
}

TEST_F(Texts, TheGridShowsBeforeAboveAfterWithTheChangesMarked) {
    const std::optional<QString> null;
    // Each preview row holds its key, then its values before, then its values after. The three
    // rows cover NULL that stays, NULL that becomes a value, a value kept, and a value that
    // becomes NULL.
    const ScramblePreviewViewModel grid(Preview(
        {u"Id"_s}, {u"Email"_s, u"Phone"_s},
        {{Texts_{u"1"_s}, Texts_{u"ann@example.com"_s, null}, Texts_{u"zed@example.net"_s, null}},
         {Texts_{u"2"_s}, Texts_{null, u"555"_s}, Texts_{u"new@example.org"_s, u"555"_s}},
         {Texts_{u"3"_s}, Texts_{QString(40, u'x'), u"1"_s}, Texts_{u"kept"_s, null}}}));
    EXPECT_EQ(grid.Text(), u"The first 3 rows of dbo.Customer, before and after. Nothing is written."_s);
    ASSERT_EQ(grid.Columns().size(), 4u);
    EXPECT_EQ(grid.Columns()[0], (PreviewColumnViewModel{u"Id"_s, 70}));
    // The 40-character text in the third row sets the width for the whole column, at the upper
    // limit, though the name Email is short.
    EXPECT_EQ(grid.Columns()[2], (PreviewColumnViewModel{u"Email"_s, 260}));
    EXPECT_EQ(grid.Columns()[3], (PreviewColumnViewModel{u"Phone"_s, 70}));
    ASSERT_EQ(grid.Rows().size(), 6u);
    const auto cell = [&grid](size_t row, size_t column) { return grid.Rows()[row].Cells[column]; };
    EXPECT_EQ(cell(0, 0), (PreviewCellViewModel{u"1"_s, false, false, 70, false}));
    // In the expected cells the text is followed by whether it is NULL, whether it changed, the
    // width, and whether it is the Before or After label.
    EXPECT_EQ(cell(0, 1), (PreviewCellViewModel{u"Before"_s, false, false, 64, true}));
    EXPECT_EQ(cell(0, 3), (PreviewCellViewModel{u"NULL"_s, true, false, 70, false}));
    EXPECT_EQ(cell(1, 0), (PreviewCellViewModel{u""_s, false, false, 70, false}));  // the key shows once
    EXPECT_EQ(cell(1, 1), (PreviewCellViewModel{u"After"_s, false, false, 64, true}));
    EXPECT_EQ(cell(1, 2), (PreviewCellViewModel{u"zed@example.net"_s, false, true, 260, false}));
    EXPECT_EQ(cell(1, 3), (PreviewCellViewModel{u"NULL"_s, true, false, 70, false}));  // NULL stays NULL
    EXPECT_EQ(cell(3, 2), (PreviewCellViewModel{u"new@example.org"_s, false, true, 260, false}));  // NULL to a value
    EXPECT_EQ(cell(3, 3), (PreviewCellViewModel{u"555"_s, false, false, 70, false}));  // kept as it was
    // A real NULL is told apart by its flag and not by its text, so a value that became NULL is
    // marked both as NULL and as changed.
    EXPECT_EQ(cell(5, 3), (PreviewCellViewModel{u"NULL"_s, true, true, 70, false}));   // a value to NULL
    // A cell carries its own copy of the width. The two must agree, or the lines would not stand
    // under their headings.
    for (const auto& row : grid.Rows())
        for (size_t c = 0; c < grid.Columns().size(); ++c)
            EXPECT_EQ(row.Cells[c].Width, grid.Columns()[c].Width);
}

TEST_F(Texts, TheCaptionCountsRowsInTheCurrentCulture) {
    // The rows are all alike because the caption looks at how many there are and not at what they
    // hold.
    std::vector<ScramblePreviewRow> rows(1234, ScramblePreviewRow{Texts_{u"1"_s}, Texts_{u"a"_s}, Texts_{u"b"_s}});
    EXPECT_EQ(ScramblePreviewViewModel(Preview({u"Id"_s}, {u"A"_s}, rows)).Text(),
              u"The first 1,234 rows of dbo.Customer, before and after. Nothing is written."_s);
    // A single row takes the singular but keeps the number: the first 1 row.
    rows.resize(1);
    EXPECT_EQ(ScramblePreviewViewModel(Preview({u"Id"_s}, {u"A"_s}, rows)).Text(),
              u"The first 1 row of dbo.Customer, before and after. Nothing is written."_s);
}

// ---- Against the application's server

class OnServer : public WorkspaceTest {
protected:
    void SetUp() override { UseServer(server_); }
    // Some tests hold replies for ten minutes. The reset is done here because TearDown also runs
    // after a failed assertion, which would skip a reset at the end of the test itself.
    void TearDown() override { server_.SetDelay(0ms); }

    // Opens a workspace on Sales and reads it to the end. This hides the fixture's own Read, hence
    // the qualified call inside. The error check is an EXPECT because a fatal assertion can not be
    // used in a function that returns a value, so the caller gets the workspace even after a
    // failed read.
    std::unique_ptr<WorkspaceViewModel> Read(const ScrambleOptions& options) {
        auto workspace = Open(options, server_.Target(u"Sales"_s));
        WorkspaceTest::Read(*workspace);
        EXPECT_FALSE(workspace->Status()->HasError()) << workspace->Status()->Error().toStdString();
        return workspace;
    }
    // A name that is not listed gives nullptr. The row belongs to the workspace's present list,
    // which reading the database again replaces.
    static ScrambleTableViewModel* RowOf(const WorkspaceViewModel& workspace, const QString& name) {
        for (ScrambleTableViewModel* row : workspace.TableList()->Tables())
            if (row->Name() == name)
                return row;
        return nullptr;
    }
    // The data of every Sales table as the plan left it (or untouched).
    void ExpectScrambled(const std::map<QString, QSet<QString>>& changed) {
        // The loop goes through the tables of the database and not through the map, so a write to
        // a table that nobody planned fails as well. An empty map therefore means that nothing at
        // all may have changed.
        for (const Testing::Scramble::TableSpec& spec : Sales::Database().Tables) {
            const auto found = changed.find(spec.FullName);
            Testing::Scramble::ExpectOnlyChanged(spec, server_.Rows(u"Sales"_s, spec.FullName),
                                                 found == changed.end() ? QSet<QString>() : found->second);
        }
    }
    // Records every step the workspace shows.
    QStringList& Steps(WorkspaceViewModel& workspace) {
        // Progress is null when no step is showing; leaving that out keeps the last entry a real
        // step. The workspace is the connection's context, so the connection ends with it. Call
        // this after the first read, or its steps would come first in the list.
        QObject::connect(workspace.Status(), &StatusViewModel::ProgressChanged, &workspace, [this, &workspace] {
            if (!workspace.Status()->Progress().isNull())
                steps_ << workspace.Status()->Progress();
        });
        return steps_;
    }

    // Each test gets a fixture of its own and with it a new server with untouched data, so one
    // test's scramble is not seen by the next.
    AppServer server_{Sales::Databases()};
    QStringList steps_;
};

TEST_F(OnServer, ThePreviewShowsTheFirstRowsBeforeAndAfterAndWritesNothing) {
    auto workspace = Read(Sales::Options());
    // The preview is made for the selected table, so the selection has to come before the command.
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Customer"_s));
    QStringList& steps = Steps(*workspace);
    Run(workspace->PreviewCommand());
    // After a failed preview there is no grid. Stopping here shows the error's text instead of
    // dereferencing null below.
    ASSERT_TRUE(workspace->Preview()) << workspace->Status()->Error().toStdString();
    EXPECT_EQ(steps.front(), u"Reading dbo.Customer"_s);
    EXPECT_EQ(workspace->DetailTab(), 1);
    const ScramblePreviewViewModel& grid = *workspace->Preview();
    EXPECT_EQ(grid.Text(), u"The first 50 rows of dbo.Customer, before and after. Nothing is written."_s);
    EXPECT_EQ(grid.Rows().size(), 100u);
    // Adding the flag counts 1 for each marked cell. Over 50 previewed rows, more than 200 marks
    // means more than four changed values a row on average, so a scramble that hardly touched the
    // data would fail.
    int changed = 0;
    for (const auto& row : grid.Rows())
        for (const auto& cell : row.Cells)
            changed += cell.IsChanged;
    EXPECT_GT(changed, 200);
    ExpectScrambled({});
    EXPECT_FALSE(workspace->Status()->IsBusy());

    // Any edit takes the preview away.
    RowOf(*workspace, u"dbo.Person"_s)->SetIsChecked(true);
    EXPECT_EQ(workspace->Preview(), nullptr);
}

TEST_F(OnServer, TheScrambleBacksUpScramblesAndReadsAgain) {
    auto workspace = Read(Sales::Options(false));
    workspace->TickSuggestedCommand()->execute();
    // The same options without the suggestion change 2 tables with 804 rows, as the next test
    // shows. The suggestion adds a third with 400 rows, which gives the 1,204 in the result below.
    ASSERT_EQ(workspace->Planning()->Summary(), u"3 tables, 12 columns change."_s);
    // Taken before the run, because the workspace reads the database again afterwards and the
    // comparison needs the plan that was carried out.
    const auto changed = Testing::Scramble::ChangedColumns(*workspace->Planning()->Plan());
    // This plays the user in the confirmation window, so it has to be in place before the command
    // runs. The two flags ask for the backup and for reading again.
    windows_.Confirm = Confirming(true, true);
    QStringList& steps = Steps(*workspace);
    const ScrambleTableViewModel* before = RowOf(*workspace, u"dbo.Customer"_s);
    Run(workspace->ScrambleCommand());

    ASSERT_EQ(windows_.Confirmations.size(), 1u);
    const ConfirmationViewModel& asked = *windows_.Confirmations.front();
    EXPECT_EQ(asked.Title(), u"Scramble Sales on "_s + server_.Address() + u"?"_s);
    EXPECT_TRUE(asked.CanBackUp());
    EXPECT_FALSE(workspace->Status()->HasError()) << workspace->Status()->Error().toStdString();
    ASSERT_EQ(server_.Backups().size(), 1u);
    // The first and last steps prove the order: the backup comes before any scrambling, and the
    // new read comes after it.
    EXPECT_EQ(steps.front(), u"Backing up Sales"_s);
    EXPECT_TRUE(steps.contains(u"Scrambling Sales"_s));
    EXPECT_TRUE(steps.contains(u"Scrambling dbo.Customer"_s)) << steps.join(u" | ").toStdString();
    EXPECT_EQ(steps.back(), u"Reading Sales"_s);
    // Only the beginning is compared, since the sentence goes on with where the backup was put.
    EXPECT_TRUE(
        workspace->Status()->Message().startsWith(u"Scrambled Sales: 1,204 rows in 3 tables. Backed it up first to "_s))
        << workspace->Status()->Message().toStdString();
    EXPECT_FALSE(workspace->Status()->Message().endsWith(u" Read the database again to see it now."_s));
    EXPECT_NE(RowOf(*workspace, u"dbo.Customer"_s), before);  // read again
    EXPECT_FALSE(workspace->Status()->IsScrambling());
    EXPECT_FALSE(workspace->Status()->IsBusy());
    // What was chosen in the confirmation is stored, so the next one starts with it.
    EXPECT_EQ(store_->Defaults(), (Services::ScrambleDefaults{true, true}));
    ExpectScrambled(changed);
}

TEST_F(OnServer, WithoutReadingAgainTheResultSaysHowToSeeIt) {
    auto workspace = Read(Sales::Options(false));
    const auto changed = Testing::Scramble::ChangedColumns(*workspace->Planning()->Plan());
    windows_.Confirm = Confirming(false, false);
    const ScrambleTableViewModel* before = RowOf(*workspace, u"dbo.Customer"_s);
    Run(workspace->ScrambleCommand());
    EXPECT_EQ(workspace->Status()->Message(),
              u"Scrambled Sales: 804 rows in 2 tables. Read the database again to see it now."_s);
    // The same row object is still in the list, which shows that nothing was read again.
    EXPECT_EQ(RowOf(*workspace, u"dbo.Customer"_s), before);
    EXPECT_TRUE(server_.Backups().empty());
    // The workspace still shows the old state, so the data is checked at the server itself.
    ExpectScrambled(changed);
}

TEST_F(OnServer, AClosedConfirmationChangesNothing) {
    auto workspace = Read(Sales::Options(false));
    // The name is typed correctly but confirm is never called, so typing alone must not start
    // anything.
    windows_.Confirm = [](ConfirmationViewModel& choices) { choices.SetTyped(u"Sales"_s); };  // then Cancel
    // Opening and reading may have written settings already. Resetting the count here leaves only
    // what the scramble command writes.
    ForgetWrites();
    Run(workspace->ScrambleCommand());
    EXPECT_EQ(windows_.Confirmations.size(), 1u);
    EXPECT_EQ(Writes(), 0);  // not even the remembered choices
    EXPECT_FALSE(workspace->Status()->IsScrambling());
    EXPECT_TRUE(workspace->Status()->Message().isNull());
    ExpectScrambled({});
}

TEST_F(OnServer, AFailedBackupScramblesNothing) {
    auto workspace = Read(Sales::Options(false));
    // Only the backup statement gets the failing answer; nullopt leaves the other requests to the
    // server as usual. It is put in after the read, so it acts on the scramble alone.
    server_.Inject([](const Testing::Scramble::Peer::Request& request, int) -> std::optional<Testing::Scramble::Peer::Reply> {
        if (request.Sql.startsWith(u"BACKUP DATABASE"_s))
            return AppServer::BackupFailure(u"Sales.bak"_s);
        return std::nullopt;
    });
    windows_.Confirm = Confirming(true, true);
    const int reads = int(server_.Tds().Requests().size());
    Run(workspace->ScrambleCommand());
    EXPECT_TRUE(workspace->Status()->HasError());
    EXPECT_TRUE(workspace->Status()->Message().isNull());
    EXPECT_FALSE(workspace->Status()->IsScrambling());
    // A backup that was asked for and failed has to end the run before the first write, since the
    // scramble can not be undone.
    ExpectScrambled({});
    Q_UNUSED(reads);
    // The choices were remembered before the run.
    EXPECT_EQ(store_->Defaults(), (Services::ScrambleDefaults{true, true}));
}

TEST_F(OnServer, AScrambleStoppedInsideATableSaysWhichTableWentBack) {
    auto workspace = Read(Sales::Personal());
    windows_.Confirm = Confirming(false, true);
    // The server holds the write-back of dbo.Orders until the stop.
    server_.SetDelay([](const Testing::Scramble::Peer::Request& request) {
        // Only the update of dbo.Orders is held, so the table before it finishes at normal speed.
        // Ten minutes is longer than any wait below, which means that nothing but the stop can end
        // the run in time.
        return request.Sql.startsWith(u"UPDATE t SET "_s) && request.Sql.contains(u" FROM [dbo].[Orders] AS t "_s)
                   ? std::chrono::milliseconds(10min)
                   : std::chrono::milliseconds(0);
    });
    // A copy of the plan, so that the comparison at the end does not depend on what the workspace
    // holds after the stop.
    const auto plan = *workspace->Planning()->Plan();
    workspace->ScrambleCommand()->execute();
    // Both conditions are needed: the progress names the table, and the open transaction shows
    // that work on it has begun. A stop before that would have nothing to roll back.
    ASSERT_TRUE(WaitUntil(
        [&] { return workspace->Status()->Progress().contains(u"dbo.Orders"_s) && server_.InTransaction(); }));
    EXPECT_TRUE(workspace->StopCommand()->CanExecute());
    workspace->StopCommand()->execute();
    // Stopping is only a request. The result text is there once the command has finished, so the
    // test waits for that before reading it.
    ASSERT_TRUE(WaitUntil([&] { return !workspace->ScrambleCommand()->Running(); }, 60s));
    EXPECT_TRUE(workspace->Status()->Message().startsWith(u"Stopped. dbo.Orders was left as it was."_s))
        << workspace->Status()->Message().toStdString();
    EXPECT_TRUE(workspace->Status()->Message().contains(u"dbo.Customer"_s));
    // The server ends the transaction on its own time. Comparing rows before it is gone could
    // still meet the half-done update.
    ASSERT_TRUE(server_.WaitForNoTransaction(30s));
    const auto changed = Testing::Scramble::ChangedColumns(plan);
    // Three outcomes side by side: the table finished before the stop keeps its new values, the
    // one in work went back, and the one after it was never reached.
    Testing::Scramble::ExpectOnlyChanged(Sales::Customer(), server_.Rows(u"Sales"_s, u"dbo.Customer"_s),
                                         changed.at(u"dbo.Customer"_s));
    Testing::Scramble::ExpectOnlyChanged(Sales::Orders(), server_.Rows(u"Sales"_s, u"dbo.Orders"_s), {});
    Testing::Scramble::ExpectOnlyChanged(Sales::Person(), server_.Rows(u"Sales"_s, u"dbo.Person"_s), {});
}

TEST_F(OnServer, APreviewWaitingOnASlowServerCanBeStopped) {
    auto workspace = Read(Sales::Options());
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Customer"_s));
    // Set after the read, which would otherwise hang on the same delay.
    server_.SetDelay(10min);
    // execute starts the command and returns, so the test can look at the workspace while the
    // server keeps it waiting.
    workspace->PreviewCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return server_.Tds().Requests().size() > 0 && workspace->Status()->IsBusy(); }));
    EXPECT_FALSE(workspace->PreviewCommand()->CanExecute());  // not twice
    workspace->StopCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return !workspace->Status()->IsBusy(); }, 60s));
    EXPECT_EQ(workspace->Status()->Message(), u"Cancelled. Nothing was changed."_s);
    EXPECT_EQ(workspace->Preview(), nullptr);
}

TEST_F(OnServer, TheEventLoopKeepsTurningWhileTheServerIsSlow) {
    // Opened without the helper that also reads, because here the read has to happen under the
    // delay set next.
    auto workspace = Open(Sales::Options(), server_.Target(u"Sales"_s));
    server_.SetDelay(300ms);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    // Only ticks during the read count, so a timer firing before or after it can not make the test
    // pass.
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks += workspace->Status()->IsBusy() ? 1 : 0; });
    timer.start();
    WorkspaceTest::Read(*workspace);
    timer.stop();
    EXPECT_FALSE(workspace->TableList()->Tables().empty());
    // The read waits at least a second on the server; a blocked loop would
    // have fired the timer once at most.
    EXPECT_GE(ticks, 5);
}

TEST_F(OnServer, ARefusedPasswordIsAskedForAgainAndTheReadGoesOn) {
    // The wrong password is known before the workspace is opened, so the first sign-in uses it
    // without asking and is refused.
    passwords_->Set(server_.Address(), AppServer::Login, u"not the password"_s, false);
    windows_.Passwords = {Services::SqlPasswordAnswer{AppServer::Password, false}};
    auto workspace = Read(Sales::Options());
    // One question is the right number: the known password was tried silently, and the first
    // answer was accepted.
    ASSERT_EQ(windows_.Asked.size(), 1);
    EXPECT_TRUE(windows_.Asked.front().endsWith(u"Enter it again."_s)) << windows_.Asked.front().toStdString();
    EXPECT_EQ(workspace->TableList()->Tables().size(), 5u);
}

// ---- An Entra ID sign-in that waits

class EntraWait : public WorkspaceTest {
protected:
    // Members are built in the order they are declared, whatever the order here. The account takes
    // the credential and the settings, and the credential takes the sign-in service, so the
    // declarations below must keep that order.
    EntraWait()
            : settings_(dir_.filePath(u"desktop.json"_s)),
              signIn_(std::make_shared<Desktop::Tests::FakeSignInService>()),
              credential_(std::make_shared<Core::Identity::AccountCredential>(signIn_)),
              account_(credential_, settings_) {
        hub_.Credential = credential_;
        hub_.Account = &account_;
        hub_.Settings = &settings_;
        // From here on a sign-in waits until it is released, which lets a test act while one is
        // pending.
        signIn_->holdCredential = true;
    }
    // Runs before the members are destroyed, so a sign-in still waiting is let go even when a
    // failed assertion ended the test early.
    ~EntraWait() override { signIn_->Release(); }

    Desktop::Settings::SettingsStore settings_;
    std::shared_ptr<Desktop::Tests::FakeSignInService> signIn_;
    std::shared_ptr<Core::Identity::AccountCredential> credential_;
    Desktop::ViewModels::AccountViewModel account_;
};

TEST_F(EntraWait, AScrambleWaitingForTheSignInCanBeStoppedAndSaysSo) {
    SqlTarget target = Target(SqlSignIn::Entra);
    // The read signs in too: let it through, then hold the scramble's.
    signIn_->holdCredential = false;
    // The schema comes from this function and not from a server, so the sign-in is the one thing
    // the scramble can wait for.
    sql_->Read = [](const SqlTarget&, std::stop_token) { return SmallSchema(); };
    auto workspace = Open(Ticking({u"dbo.Customer"_s}), target);
    Read(*workspace);
    ASSERT_TRUE(workspace->CanScramble()) << workspace->Status()->Error().toStdString();
    // Signed out since: the scramble's sign-in waits on the browser.
    ASSERT_TRUE(WaitFor(Core::Async::Run([credential = credential_] { credential->Forget({}); })));
    signIn_->holdCredential = true;
    windows_.Confirm = Confirming(false, false);
    workspace->ScrambleCommand()->execute();
    // Stopping any earlier could catch the command before it asked for the sign-in. The flag is
    // atomic because it is set from another thread.
    ASSERT_TRUE(WaitUntil([&] { return signIn_->credentialWaiting.load(); }));
    EXPECT_TRUE(workspace->Status()->IsScrambling());
    EXPECT_TRUE(workspace->StopCommand()->CanExecute());
    workspace->StopCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return !workspace->ScrambleCommand()->Running(); }));
    // The sign-in comes before any work on the database, so the text can promise that nothing was
    // changed.
    EXPECT_EQ(workspace->Status()->Message(), u"Cancelled. Nothing was changed."_s);
    EXPECT_FALSE(workspace->Status()->IsScrambling());
    EXPECT_FALSE(workspace->Status()->IsBusy());
}

}  // namespace
}  // namespace Vantrel::App::Tests
