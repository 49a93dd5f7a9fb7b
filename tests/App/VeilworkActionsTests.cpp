// This application's assistant actions and context lines on the real
// workspace: over a schema the test gives, and against the application's
// loopback SQL Server for previews and scrambles.

#include "app/Actions/VeilworkActions.h"

#include "Core/Async/Async.h"
#include "app/Workspace/ScramblePreviewViewModel.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Assistant::AssistantCall;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Vantrel::App::Workspace::ScrambleTableViewModel;
using Vantrel::App::Workspace::WorkspaceViewModel;
namespace Actions = Vantrel::App::Actions::VeilworkActions;
namespace Sales = Testing::Scramble::Sales;

AssistantCall Call(const QString& name, const QString& arguments = u"{}"_s) { return {u"c1"_s, name, arguments}; }

// The reply to a call, once it has come.
QString Reply(WorkspaceViewModel* workspace, const AssistantCall& call) {
    const QFuture<QString> reply = Actions::RunAsync(workspace, call);
    EXPECT_TRUE(WaitFor(reply));
    return Core::Async::ResultOf(reply);
}

ScrambleTableViewModel* RowOf(const WorkspaceViewModel& workspace, const QString& name) {
    for (ScrambleTableViewModel* row : workspace.TableList()->Tables())
        if (row->Name() == name)
            return row;
    return nullptr;
}

class Actions_ : public WorkspaceTest {
protected:
    // SmallSchema with dbo.Customer ticked and seed 1234, read.
    std::unique_ptr<WorkspaceViewModel> Small(const QStringList& ticked = {u"dbo.Customer"_s}) {
        return Shown(SmallSchema(), Ticking(ticked));
    }
};

// ---- What is offered

TEST(VeilworkActionsOffered, SevenActionsOnlyTheScrambleMarkedAsChanging) {
    QStringList names;
    for (const auto& action : Actions::Offered()) {
        names << action.Name;
        EXPECT_EQ(action.Changes, action.Name == u"scramble_database"_s) << S(action.Name);
        EXPECT_FALSE(action.Description.isEmpty());
    }
    EXPECT_EQ(names, (QStringList{u"list_tables"_s, u"show_table"_s, u"tick_table"_s, u"tick_suggested"_s,
                                  u"preview_table"_s, u"scramble_database"_s, u"select_table"_s}));
    EXPECT_EQ(Actions::Offered()[2].Parameters,
              uR"({"type":"object","properties":{"table":{"type":"string","description":"The table, schema qualified."},"ticked":{"type":"boolean","description":"True to tick it, false to clear it."}},"required":["table","ticked"]})"_s);
    EXPECT_EQ(Actions::Offered()[3].Parameters, uR"({"type":"object","properties":{}})"_s);
}

// ---- Arguments, read from the call's text

TEST(VeilworkActionsArguments, AnyJsonValueIsReadAndOnlyAnObjectGivesMembers) {
    struct Case {
        const char* text;
        const char* name;  // Text of "name"; nullptr: none
    };
    for (const Case& c : {Case{"", nullptr}, Case{"   ", nullptr}, Case{"{}", nullptr}, Case{"[1,2]", nullptr},
                          Case{"42", nullptr}, Case{"\"dbo.Person\"", nullptr}, Case{"null", nullptr},
                          Case{R"( {"name":" dbo.Person "} )", "dbo.Person"}, Case{R"({"name":"   "})", nullptr},
                          Case{R"({"name":7})", nullptr}, Case{R"({"name":["dbo.Person"]})", nullptr},
                          Case{R"({"Name":"dbo.Person"})", nullptr}}) {
        const QJsonObject arguments = Actions::Arguments(Call(u"show_table"_s, QString::fromUtf8(c.text)));
        const std::optional<QString> name = Actions::Text(arguments, "name"_L1);
        if (c.name) {
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
        } else {
            EXPECT_EQ(name, std::nullopt) << c.text;
        }
    }
}

TEST(VeilworkActionsArguments, TextThatIsNotOneJsonValueOrTooLongFailsTheCallWithASentence) {
    struct Case {
        QString text;
        const char* says;
    };
    for (const Case& c : {Case{u"{name:"_s, "The arguments of show_table are not JSON ("},
                          Case{u"{},{}"_s, "The arguments of show_table are not JSON (more than one value)."},
                          Case{u"{} {}"_s, "The arguments of show_table are not JSON ("},
                          Case{u"]"_s, "The arguments of show_table are not JSON ("},
                          Case{u"{\"name\":\""_s + QString(70'000, u'x') + u"\"}"_s,
                               "The arguments of show_table are too long (70,011 characters). Send at most 65,536 "
                               "characters."}}) {
        try {
            Actions::Arguments(Call(u"show_table"_s, c.text));
            ADD_FAILURE() << S(c.text.left(40));
        } catch (const VantrelException& failure) {
            EXPECT_THAT(S(failure.Message()), StartsWith(c.says)) << S(c.text.left(40));
            EXPECT_THAT(S(failure.Message()), EndsWith(".")) << S(c.text.left(40));
        }
    }
}

TEST(VeilworkActionsArguments, AFlagIsTrueOrFalseAsAValueOrAWordInAnyCase) {
    struct Case {
        const char* text;
        std::optional<bool> ticked;
    };
    for (const Case& c : {Case{R"({"ticked":true})", true}, Case{R"({"ticked":false})", false},
                          Case{R"({"ticked":"TRUE"})", true}, Case{R"({"ticked":" False\n"})", false},
                          Case{R"({"ticked":"yes"})", std::nullopt}, Case{R"({"ticked":"true!"})", std::nullopt},
                          Case{R"({"ticked":1})", std::nullopt}, Case{R"({"ticked":null})", std::nullopt},
                          Case{R"({"ticked":[true]})", std::nullopt}, Case{R"({})", std::nullopt}}) {
        EXPECT_EQ(Actions::Flag(Actions::Arguments(Call(u"tick_table"_s, QString::fromUtf8(c.text))), "ticked"_L1),
                  c.ticked)
            << c.text;
    }
}

// ---- Before anything can be done

TEST_F(Actions_, WithoutAWorkspaceOrASchemaTheReplySaysWhatTheUserMustDoFirst) {
    EXPECT_EQ(Reply(nullptr, Call(u"list_tables"_s)),
              u"No scramble is picked. Ask the user to pick one in the Scrambles list first."_s);
    auto unread = Open(Ticking({}));
    EXPECT_EQ(Reply(unread.get(), Call(u"list_tables"_s)),
              u"The database has not been read yet. Ask the user to press Read again first."_s);
    sql_->Read = [](const Sql::SqlTarget&, std::stop_token) -> Sql::Schema::DatabaseSchema {
        throw VantrelException(u"The server sql1 did not answer."_s);
    };
    Read(*unread);
    EXPECT_EQ(Reply(unread.get(), Call(u"list_tables"_s)),
              u"The database has not been read yet: The server sql1 did not answer.. Ask the user to press Read again "
              u"first."_s);
}

TEST_F(Actions_, ArgumentsThatAreNotJsonFailTheCallAndOtherRootsCountAsEmpty) {
    auto workspace = Small();
    EXPECT_THROW(Reply(workspace.get(), Call(u"show_table"_s, u"{name:"_s)), VantrelException);
    for (const QString& arguments : {u"[1,2]"_s, u"42"_s, u"\"dbo.Customer\""_s, u"  "_s}) {
        EXPECT_EQ(Reply(workspace.get(), Call(u"show_table"_s, arguments)),
                  u"There is no table called  in Sales. Use list_tables to see its tables."_s)
            << S(arguments);
    }
    EXPECT_EQ(Reply(workspace.get(), Call(u"drop_table"_s)), u"There is no action called drop_table."_s);
}

// ---- Finding tables and reading arguments

TEST_F(Actions_, ATableIsFoundByItsNameWithOrWithoutSchemaBracketsAndCase) {
    auto workspace = Small();
    struct Case {
        const char* given;
        const char* found;  // nullptr: none
    };
    for (const Case& c : {Case{"dbo.Customer", "dbo.Customer"}, Case{"[dbo].[Customer]", "dbo.Customer"},
                          Case{"customer", "dbo.Customer"}, Case{" CUSTOMER ", "dbo.Customer"},
                          Case{"contact", "sales.Contact"}, Case{"ustomer", nullptr}, Case{"", nullptr},
                          Case{"dbo.Nope", nullptr}}) {
        const ScrambleTableViewModel* row = Actions::Find(*workspace, QString::fromUtf8(c.given));
        if (c.found) {
            ASSERT_TRUE(row) << c.given;
            EXPECT_EQ(row->Name(), QString::fromUtf8(c.found));
        } else {
            EXPECT_EQ(row, nullptr) << c.given;
        }
    }
}

TEST_F(Actions_, TickTakesTrueOrFalseAsValuesOrWordsAndNothingElse) {
    struct Case {
        const char* ticked;  // JSON text of the member
        const char* reply;   // the start of the reply
        bool after;
    };
    for (const Case& c : {Case{"true", "Ticked dbo.Log: ", true}, Case{"\"TRUE\"", "Ticked dbo.Log: ", true},
                          Case{"\" True \"", "Ticked dbo.Log: ", true}, Case{"\"yes\"", "Not changed: ", false},
                          Case{"1", "Not changed: ", false}, Case{"null", "Not changed: ", false}}) {
        auto workspace = Small();
        const QString reply =
            Reply(workspace.get(),
                  Call(u"tick_table"_s, u"{\"table\":\"dbo.Log\",\"ticked\":"_s + QString::fromUtf8(c.ticked) + u'}'));
        EXPECT_THAT(S(reply), StartsWith(c.reply)) << c.ticked;
        EXPECT_EQ(RowOf(*workspace, u"dbo.Log"_s)->IsChecked(), c.after) << c.ticked;
    }
    auto workspace = Small();
    const QString cleared =
        Reply(workspace.get(), Call(u"tick_table"_s, uR"({"table":"dbo.Customer","ticked":false})"_s));
    EXPECT_EQ(cleared,
              u"Cleared dbo.Customer, so the scramble leaves it as it is. Plan: "_s + workspace->Planning()->Summary());
    EXPECT_FALSE(RowOf(*workspace, u"dbo.Customer"_s)->IsChecked());
    EXPECT_EQ(Stored().Tables.size(), 0u);  // written back like the user's own tick
}

// ---- Approval

TEST_F(Actions_, TheCardNamesTheDatabaseAndServerForAScrambleAndForClearingATick) {
    auto workspace = Small();
    struct Case {
        const char* name;
        const char* arguments;
        const char* question;  // nullptr: no approval
    };
    for (const Case& c :
         {Case{"scramble_database", "{}", "Scramble Sales on sql1?"},
          Case{"tick_table", R"({"table":"customer","ticked":false})",
               "Clear dbo.Customer in Sales on sql1? The scramble would then leave it as it is."},
          Case{"tick_table", R"({"table":"customer","ticked":"FALSE"})",
               "Clear dbo.Customer in Sales on sql1? The scramble would then leave it as it is."},
          Case{"tick_table", R"({"table":"dbo.Log","ticked":false})", nullptr},  // not ticked: nothing to clear
          Case{"tick_table", R"({"table":"dbo.Log","ticked":true})", nullptr},
          Case{"tick_table", R"({"table":"dbo.Nope","ticked":false})", nullptr},
          Case{"tick_table", "{not json", nullptr}, Case{"list_tables", "{}", nullptr}}) {
        const auto asked = Actions::Approval(workspace.get(),
                                             Call(QString::fromUtf8(c.name), QString::fromUtf8(c.arguments)));
        if (c.question) {
            EXPECT_EQ(asked, QString::fromUtf8(c.question)) << c.name << c.arguments;
        } else {
            EXPECT_EQ(asked, std::nullopt) << c.name << c.arguments;
        }
    }
    EXPECT_EQ(Actions::Approval(nullptr, Call(u"scramble_database"_s)), std::nullopt);
}

TEST_F(Actions_, AQuestionsCallsStayWithTheWorkspaceItWasAskedIn) {
    auto first = Small();
    std::unique_ptr<WorkspaceViewModel> second;
    WorkspaceViewModel* onShow = first.get();
    const Assistant::AssistantActions actions = Actions::Create([&onShow] { return onShow; });
    const Assistant::AssistantActions bound = actions.Bound();
    EXPECT_EQ(bound.Approval(Call(u"scramble_database"_s)), u"Scramble Sales on sql1?"_s);

    // Another workspace comes on show: the bound calls refuse to touch it.
    second = Small({u"dbo.Log"_s});
    onShow = second.get();
    const QFuture<QString> refused = bound.Run(Call(u"tick_suggested"_s), {});
    ASSERT_TRUE(WaitFor(refused));
    EXPECT_EQ(refused.result(), u"Not done: Sales on sql1, which this question is about, is no longer on show. Ask "
                                u"the user to open it again."_s);
    EXPECT_FALSE(RowOf(*second, u"sales.Contact"_s)->IsChecked());
    // The first one went away altogether.
    first.reset();
    const QFuture<QString> gone = bound.Run(Call(u"list_tables"_s), {});
    ASSERT_TRUE(WaitFor(gone));
    EXPECT_THAT(S(gone.result()), StartsWith("Not done: Sales on sql1"));
    // A new question is bound to what is on show now.
    const QFuture<QString> now = actions.Bound().Run(Call(u"list_tables"_s), {});
    ASSERT_TRUE(WaitFor(now));
    EXPECT_THAT(S(now.result()), StartsWith("Plan: "));
}

// ---- The reading actions

TEST_F(Actions_, ListTablesGivesThePlanLineAndATableLineEachOrThoseAFilterHolds) {
    auto workspace = Small();
    const QString all = Reply(workspace.get(), Call(u"list_tables"_s));
    const QStringList lines = all.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], u"Plan: "_s + workspace->Planning()->Summary() + u' ' + workspace->Planning()->Suggested());
    EXPECT_THAT(S(all), HasSubstr("dbo.Customer: 3 rows now, ticked, "));
    EXPECT_THAT(S(all), HasSubstr("dbo.Orders: 12,345 rows now, not ticked"));
    EXPECT_THAT(S(all), HasSubstr("dbo.Log: rows now unknown, not ticked"));
    EXPECT_THAT(S(all), HasSubstr("sales.Contact: 1 row now, not ticked, looks personal"));
    EXPECT_EQ(Reply(workspace.get(), Call(u"list_tables"_s, uR"({"filter":"SALES."})"_s)).split(u'\n').size(), 2);
    EXPECT_EQ(Reply(workspace.get(), Call(u"list_tables"_s, uR"({"filter":"zzz"})"_s)),
              u"No table's name holds zzz."_s);
}

TEST_F(Actions_, LongRepliesAreCutAt16384CharactersWithTheNote) {
    using namespace Testing::SchemaFixture;
    std::vector<Sql::Schema::TableInfo> tables;
    for (int i = 0; i < 600; ++i) {
        tables.push_back(Table(u"dbo.Table_With_A_Rather_Long_Name_"_s + QString::number(i),
                               {IdentityColumn(u"Id"_s)}, {PrimaryKey({u"Id"_s})}));
    }
    auto workspace = Shown(Database(tables, {}, Server()), Ticking({}));
    const QString reply = Reply(workspace.get(), Call(u"list_tables"_s));
    ASSERT_EQ(reply.size(), 16384 + 31);
    EXPECT_TRUE(reply.endsWith(u"\n(cut here, as it was too long)"_s));
    // The context names the first 150 and counts the rest.
    const QStringList plan = Actions::PlanLines(*workspace)->split(u'\n');
    ASSERT_EQ(plan.size(), 152);
    EXPECT_EQ(plan.last(), u"(450 more tables are not listed; use list_tables with a filter)"_s);
}

TEST_F(Actions_, ShowTableSelectsATickedTableToGiveItsColumnsButNotAnUntickedOne) {
    auto workspace = Small({u"dbo.Customer"_s, u"dbo.Log"_s});
    ASSERT_EQ(workspace->TableList()->SelectedTable(), RowOf(*workspace, u"dbo.Customer"_s));
    const QString shown = Reply(workspace.get(), Call(u"show_table"_s, uR"({"name":"log"})"_s));
    EXPECT_EQ(workspace->TableList()->SelectedTable(), RowOf(*workspace, u"dbo.Log"_s));
    EXPECT_THAT(S(shown), StartsWith("dbo.Log: rows now unknown, ticked, "));
    EXPECT_THAT(S(shown), HasSubstr("\ndbo.Log (table)\n"));
    EXPECT_THAT(S(shown), HasSubstr("How the scramble changes dbo.Log:\n"));
    EXPECT_THAT(S(shown), HasSubstr("\nText nvarchar(400) null: "));

    const QString contact = Reply(workspace.get(), Call(u"show_table"_s, uR"({"name":"sales.Contact"})"_s));
    EXPECT_THAT(S(contact), EndsWith("\nsales.Contact is not ticked, so the scramble leaves it as it is."));
    EXPECT_EQ(workspace->TableList()->SelectedTable(), RowOf(*workspace, u"dbo.Log"_s));
}

TEST_F(Actions_, SelectTableClearsAFilterThatHidesIt) {
    auto workspace = Small();
    workspace->TableList()->SetFilter(u"cust"_s);
    workspace->SetDetailTab(1);
    EXPECT_EQ(Reply(workspace.get(), Call(u"select_table"_s, uR"({"name":"sales.Contact"})"_s)),
              u"Picked sales.Contact in the list."_s);
    EXPECT_EQ(workspace->TableList()->Filter(), u""_s);
    EXPECT_EQ(workspace->TableList()->SelectedTable(), RowOf(*workspace, u"sales.Contact"_s));
    EXPECT_EQ(workspace->DetailTab(), 0);
}

TEST_F(Actions_, TickSuggestedTicksWhatLooksPersonalOnce) {
    auto workspace = Small();
    const QString ticked = Reply(workspace.get(), Call(u"tick_suggested"_s));
    EXPECT_EQ(ticked, u"Ticked dbo.Orders, sales.Contact. Plan: "_s + workspace->Planning()->Summary());
    EXPECT_TRUE(RowOf(*workspace, u"dbo.Orders"_s)->IsChecked());
    EXPECT_TRUE(RowOf(*workspace, u"sales.Contact"_s)->IsChecked());
    EXPECT_THAT(S(Reply(workspace.get(), Call(u"tick_suggested"_s))),
                StartsWith("Nothing to tick: every table that looks personal is ticked. Plan: "));
}

// ---- Context lines

TEST_F(Actions_, TheSettingsLineSaysWhetherASeedIsSetButNeverTheSeed) {
    Veilwork::ScrambleOptions options = Ticking({u"dbo.Customer"_s});
    options.Seed = 987654;
    options.BatchSize = 25000;
    options.FireTriggers = true;
    options.Locale = u"de"_s;
    auto seeded = Shown(SmallSchema(), options);
    EXPECT_EQ(Actions::SettingsLines(*seeded),
              u"Seed set, language de, 25,000 rows at a time, let triggers fire on."_s);
    EXPECT_THAT(S(Actions::SettingsLines(*seeded)), Not(HasSubstr("987654")));
    options.Seed = std::nullopt;
    options.BatchSize = 5000;
    options.FireTriggers = false;
    options.Locale = u"en"_s;
    auto fresh = Shown(SmallSchema(), options);
    EXPECT_EQ(Actions::SettingsLines(*fresh), u"Seed new each run, language en, 5,000 rows at a time, let triggers fire off."_s);
}

TEST_F(Actions_, TableLinesSayTicksChangesAndWhyATableIsLeftOut) {
    auto workspace = Small({u"dbo.Customer"_s, u"dbo.Log"_s});
    EXPECT_THAT(S(Actions::TableLine(*RowOf(*workspace, u"dbo.Customer"_s))),
                ::testing::MatchesRegex("dbo\\.Customer: 3 rows now, ticked, [0-9]+ columns? change"));
    EXPECT_EQ(Actions::TableLine(*RowOf(*workspace, u"dbo.Log"_s)),
              u"dbo.Log: rows now unknown, ticked, "_s + RowOf(*workspace, u"dbo.Log"_s)->ChangesText() +
                  (RowOf(*workspace, u"dbo.Log"_s)->ChangesText() == u"nothing changes"_s ? u""_s : u" change"_s));
    EXPECT_EQ(Actions::Count(1, u"row"_s, u"rows"_s), u"1 row"_s);
    EXPECT_EQ(Actions::Count(1234567, u"row"_s, u"rows"_s), u"1,234,567 rows"_s);
    EXPECT_EQ(Actions::Count(0, u"row"_s, u"rows"_s), u"0 rows"_s);
}

TEST_F(Actions_, ThePickedTableIsItsSchemaTextAndColumnLines) {
    auto unread = Open(Ticking({u"dbo.Customer"_s}));
    EXPECT_EQ(Actions::PickedTable(*unread), std::nullopt);
    EXPECT_EQ(Actions::PlanLines(*unread), std::nullopt);
    auto workspace = Small();
    workspace->TableList()->SetSelectedTable(nullptr);
    EXPECT_EQ(Actions::PickedTable(*workspace), std::nullopt);
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, u"dbo.Customer"_s));
    const QString picked = *Actions::PickedTable(*workspace);
    EXPECT_THAT(S(picked), StartsWith("dbo.Customer (table)\n"));
    EXPECT_THAT(S(picked), HasSubstr("\nHow the scramble changes dbo.Customer:\nId int: Kept; "));
    EXPECT_EQ(picked, picked.trimmed());
}

// ---- Against the application's server: preview and scramble

class ActionsOnServer : public WorkspaceTest {
protected:
    void SetUp() override { UseServer(server_); }

    std::unique_ptr<WorkspaceViewModel> Read(const Veilwork::ScrambleOptions& options) {
        auto workspace = Open(options, server_.Target(u"Sales"_s));
        WorkspaceTest::Read(*workspace);
        EXPECT_FALSE(workspace->Status()->HasError()) << S(workspace->Status()->Error());
        return workspace;
    }

    Testing::Scramble::AppServer server_{Sales::Databases()};
};

TEST_F(ActionsOnServer, APreviewTellsWhatTheUserSeesButNoValue) {
    auto workspace = Read(Sales::Options());
    const QString reply = Reply(workspace.get(), Call(u"preview_table"_s, uR"({"name":"Customer"})"_s));
    ASSERT_TRUE(workspace->Preview()) << S(reply);
    EXPECT_EQ(workspace->DetailTab(), 1);
    EXPECT_THAT(S(reply), StartsWith("The first 50 rows of dbo.Customer, before and after. Nothing is written.\n"
                                     "Columns: "));
    EXPECT_THAT(S(reply), HasSubstr("FirstName ("));
    EXPECT_THAT(S(reply), HasSubstr("\n50 rows read. The user sees them before and after on the Preview tab; their "
                                    "values are not sent to you."));
    // Not one value of the table, before or after, is in the reply.
    for (const auto& row : workspace->Preview()->Rows()) {
        for (const auto& cell : row.Cells) {
            if (!cell.IsState && !cell.IsNull && cell.Text.size() > 3) {
                EXPECT_THAT(S(reply), Not(HasSubstr(S(cell.Text)))) << S(cell.Text);
            }
        }
    }
}

TEST_F(ActionsOnServer, APreviewOfATableThatIsNotTickedSaysSo) {
    auto workspace = Read(Sales::Options());
    EXPECT_EQ(Reply(workspace.get(), Call(u"preview_table"_s, uR"({"name":"dbo.Person"})"_s)),
              u"Not previewed: dbo.Person is not ticked. Use tick_table to tick it first."_s);
}

TEST_F(ActionsOnServer, TheScrambleRunsThroughTheConfirmationAndRepliesWithItsResult) {
    auto workspace = Read(Sales::Options(false));
    windows_.Confirm = Confirming(false, false);
    EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)),
              u"Scrambled Sales: 804 rows in 2 tables. Read the database again to see it now."_s);
    ASSERT_EQ(windows_.Confirmations.size(), 1u);
}

TEST_F(ActionsOnServer, AClosedConfirmationIsNoScramble) {
    auto workspace = Read(Sales::Options(false));
    EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)),
              u"The Scramble window was closed without scrambling."_s);
}

// A scramble ran, and later the Scramble window is closed each way a user
// closes it: every reply says the window was closed, not the summary of the
// scramble before, which the workspace's message line keeps showing; and
// nothing reaches the database, where a value set by hand stays.
TEST_F(ActionsOnServer, AClosedConfirmationAfterAScrambleSaysSoAndWritesNothing) {
    auto workspace = Read(Sales::Options(false));
    windows_.Confirm = Confirming(false, false);
    const QString scrambled = u"Scrambled Sales: 804 rows in 2 tables. Read the database again to see it now."_s;
    ASSERT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)), scrambled);
    ASSERT_EQ(workspace->Status()->Message(), scrambled);
    server_.SetValue(u"Sales"_s, u"dbo.Customer"_s, 0, u"FirstName"_s, u"Marker-Set-By-Hand"_s);
    const std::vector<Testing::Scramble::Row> marked = server_.Rows(u"Sales"_s, u"dbo.Customer"_s);
    ASSERT_EQ(marked.front()[1], Platform::RowValue(u"Marker-Set-By-Hand"_s));

    using Choices = Vantrel::App::Workspace::ConfirmationViewModel;
    struct Closer {
        const char* how;
        std::function<void(Choices&)> close;  // empty: closed at once
    };
    const std::vector<Closer> closers{
        {"closed at once (Escape, Cancel, Enter, the frame)", {}},
        {"the name typed, then Cancel", [](Choices& c) { c.SetTyped(u"Sales"_s); }},
        {"a wrong name, Scramble pressed, then Cancel",
         [](Choices& c) {
             c.SetTyped(u"Sale"_s);
             EXPECT_FALSE(c.confirm());
         }},
    };
    for (const auto& [how, closer] : closers) {
        windows_.Confirm = closer;
        EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)),
                  u"The Scramble window was closed without scrambling."_s)
            << how;
        EXPECT_EQ(workspace->Status()->Message(), scrambled) << how;
        EXPECT_FALSE(workspace->Status()->HasError()) << how;
        EXPECT_EQ(server_.Rows(u"Sales"_s, u"dbo.Customer"_s), marked) << how;
    }
    EXPECT_EQ(windows_.Confirmations.size(), 1u + closers.size());
}

// A scramble that failed leaves its error on the workspace; a later one whose
// window is closed is not that failure.
TEST_F(ActionsOnServer, AClosedConfirmationAfterAFailedScrambleIsNotThatFailure) {
    auto workspace = Read(Sales::Options(false));
    server_.Inject(
        [](const Testing::Scramble::Peer::Request& request, int) -> std::optional<Testing::Scramble::Peer::Reply> {
            if (request.Sql.startsWith(u"UPDATE t SET "_s))
                return Testing::Scramble::Peer::Reply().Error(50000, u"Injected failure."_s);
            return std::nullopt;
        });
    windows_.Confirm = Confirming(false, false);
    const QString failed = Reply(workspace.get(), Call(u"scramble_database"_s));
    EXPECT_THAT(S(failed), StartsWith("Not scrambled: "));
    ASSERT_TRUE(workspace->Status()->HasError());
    EXPECT_EQ(failed, u"Not scrambled: "_s + workspace->Status()->Error());
    server_.Inject(nullptr);
    const std::vector<Testing::Scramble::Row> before = server_.Rows(u"Sales"_s, u"dbo.Customer"_s);

    windows_.Confirm = nullptr;
    EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)),
              u"The Scramble window was closed without scrambling."_s);
    EXPECT_TRUE(workspace->Status()->HasError());  // the workspace's own line stays
    EXPECT_EQ(server_.Rows(u"Sales"_s, u"dbo.Customer"_s), before);
}

// No password given for the scramble: it did not run, whatever the message
// line still says of the scramble before.
TEST_F(ActionsOnServer, ACancelledPasswordPromptIsNoScramble) {
    auto workspace = Read(Sales::Options(false));
    windows_.Confirm = Confirming(false, false);
    ASSERT_THAT(S(Reply(workspace.get(), Call(u"scramble_database"_s))), StartsWith("Scrambled Sales: "));
    const std::vector<Testing::Scramble::Row> before = server_.Rows(u"Sales"_s, u"dbo.Customer"_s);
    passwords_->Forget(server_.Address(), Testing::Scramble::AppServer::Login);
    EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)), u"Not scrambled: no password was given."_s);
    EXPECT_EQ(windows_.Asked.size(), 1);
    EXPECT_EQ(server_.Rows(u"Sales"_s, u"dbo.Customer"_s), before);
}

// The scramble ran and the read after it failed: the reply is the scramble's
// summary and the failed read, not "Not scrambled".
TEST_F(ActionsOnServer, AFailedReadAfterTheScrambleStillReportsTheScramble) {
    auto workspace = Read(Sales::Options(false));
    auto written = std::make_shared<std::atomic<bool>>(false);
    server_.Inject([written](const Testing::Scramble::Peer::Request& request,
                             int) -> std::optional<Testing::Scramble::Peer::Reply> {
        if (request.Sql.startsWith(u"UPDATE t SET "_s))
            *written = true;
        else if (*written && request.Sql.startsWith(u"-- 0 the database"_s))
            return Testing::Scramble::Peer::Reply().Error(50000, u"Injected read failure."_s);
        return std::nullopt;
    });
    windows_.Confirm = Confirming(false, true);
    const QString reply = Reply(workspace.get(), Call(u"scramble_database"_s));
    ASSERT_TRUE(workspace->Status()->HasError());
    EXPECT_EQ(workspace->Status()->Message(), u"Scrambled Sales: 804 rows in 2 tables."_s);
    EXPECT_EQ(reply, u"Scrambled Sales: 804 rows in 2 tables. The database could not be read again afterwards: "_s +
                         workspace->Status()->Error());
}

// A second preview of the same table whose password prompt is cancelled is
// no preview, though the first one's grid is still on show.
TEST_F(ActionsOnServer, APreviewWithoutAPasswordIsNotTheOneBefore) {
    auto workspace = Read(Sales::Options());
    const QString first = Reply(workspace.get(), Call(u"preview_table"_s, uR"({"name":"dbo.Customer"})"_s));
    ASSERT_THAT(S(first), StartsWith("The first 50 rows of dbo.Customer"));
    ASSERT_TRUE(workspace->Preview());
    passwords_->Forget(server_.Address(), Testing::Scramble::AppServer::Login);
    EXPECT_EQ(Reply(workspace.get(), Call(u"preview_table"_s, uR"({"name":"dbo.Customer"})"_s)),
              u"Not previewed: no password was given."_s);
    EXPECT_EQ(windows_.Asked.size(), 1);
}

// A preview that is stopped says so, not the preview before it.
TEST_F(ActionsOnServer, AStoppedPreviewIsNotTheOneBefore) {
    auto workspace = Read(Sales::Options());
    ASSERT_THAT(S(Reply(workspace.get(), Call(u"preview_table"_s, uR"({"name":"dbo.Customer"})"_s))),
                StartsWith("The first 50 rows of dbo.Customer"));
    const size_t asked = server_.Tds().Requests().size();
    server_.SetDelay(10min);
    const QFuture<QString> reply =
        Actions::RunAsync(workspace.get(), Call(u"preview_table"_s, uR"({"name":"dbo.Customer"})"_s));
    ASSERT_TRUE(WaitUntil([&] { return server_.Tds().Requests().size() > asked; }));
    ASSERT_TRUE(workspace->StopCommand()->CanExecute());
    workspace->StopCommand()->execute();
    ASSERT_TRUE(WaitFor(reply));
    EXPECT_EQ(Core::Async::ResultOf(reply), u"Not previewed: Cancelled. Nothing was changed."_s);
    server_.SetDelay(0ms);
}

TEST_F(ActionsOnServer, NothingTickedIsNoScrambleAndNoWindow) {
    auto workspace = Read(Testing::Scramble::Sales::Ticking({}));
    EXPECT_EQ(Reply(workspace.get(), Call(u"scramble_database"_s)),
              u"Not scrambled: no ticked table changes. Use tick_table to tick the tables first."_s);
    EXPECT_TRUE(windows_.Confirmations.empty());
}

}  // namespace
}  // namespace Vantrel::App::Tests
