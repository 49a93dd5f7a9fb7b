// The workspace's table and column rows: their words, tags and ticks, the
// rule and generator lists, what a column row reports for each edit, the
// whole-number rounding, and the languages offered.

#include "Fernlot/Generators.h"
#include "Platform/Faker/Faker.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleValues.h"
#include "app/Workspace/LocaleChoice.h"
#include "app/Workspace/ScrambleColumnViewModel.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/SchemaFixture.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Platform::Decimal;
using Veilwork::ColumnPlan;
using Veilwork::ColumnScramble;
using Veilwork::ScrambleOptions;
using Veilwork::ScramblePlanner;
using Veilwork::ScrambleRule;
using Veilwork::TablePlan;
using Workspace::GeneratorChoiceViewModel;
using Workspace::LocaleChoice;
using Workspace::RuleChoiceViewModel;
using Workspace::ScrambleColumnViewModel;
using Workspace::ScrambleTableViewModel;

using Rows = InEnglish;

// ---- Languages and whole numbers

// A key the fake-data generator lacks would fail every plan made in that
// language, a label given twice would hide a language, and the list opens on
// the locale that new choices start with.
TEST_F(Rows, EveryLanguageOfferedHasFakeDataALabelOfItsOwnAndTheDefaultComesFirst) {
    // The count is pinned on purpose: adding or dropping a language has to change the number here
    // as well, so that neither happens unnoticed.
    const auto& all = LocaleChoice::All();
    EXPECT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front().Key, ScrambleOptions{}.Locale);
    QSet<QString> keys;
    QSet<QString> labels;
    for (const LocaleChoice& choice : all) {
        EXPECT_TRUE(Platform::Faker::HasLocale(choice.Key)) << choice.Key.toStdString();
        EXPECT_FALSE(choice.Label.trimmed().isEmpty()) << choice.Key.toStdString();
        keys.insert(choice.Key);
        labels.insert(choice.Label);
    }
    // A set drops duplicates, so two choices sharing a key would leave 17 keys against 18 choices.
    // Labels are compared exactly as given, case and spaces included.
    EXPECT_EQ(size_t(keys.size()), all.size());
    EXPECT_EQ(size_t(labels.size()), all.size());
}

TEST_F(Rows, WholeRoundsHalvesToEvenAndClampsTo32Bits) {
    // A half goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, 3.5 gives 4, and
    // the sign makes no difference. 2.5000001 is past the half and gives 3. 2147483647.5 would
    // round up out of the 32-bit range, so it is clamped to the largest value. The smallest is
    // written as -2147483647 - 1 because 2147483648 is not an int literal.
    const struct {
        const char* in;
        std::optional<int32_t> out;
    } cases[] = {
        {"2.5", 2},           {"3.5", 4},           {"-2.5", -2},          {"-3.5", -4},
        {"7.5", 8},           {"2.4999", 2},        {"2.5000001", 3},      {"0", 0},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"2147483647.5", 2147483647},
    };
    // The inputs are parsed from text as decimals, so 2.5000001 and 2.4999 reach the rounding
    // exactly as written, without binary floating-point error near the half.
    for (const auto& c : cases)
        EXPECT_EQ(ScrambleColumnViewModel::Whole(Decimal::Parse(QString::fromLatin1(c.in))), c.out) << c.in;
    // An empty input stays empty. Turning it into 0 would make a cleared field look like a typed
    // zero.
    EXPECT_EQ(ScrambleColumnViewModel::Whole(std::nullopt), std::nullopt);
}

TEST_F(Rows, RuleEntriesTakeThePlannersWordsButForNullAndFixed) {
    // Six of the labels are the enumerator in plain words; Null and Fixed read as what the user
    // gets in the column. The list is written out by hand, so a new rule is covered here once it
    // has a line of its own.
    const struct {
        ScrambleRule rule;
        const char* label;
    } cases[] = {
        {ScrambleRule::Keep, "Keep"},   {ScrambleRule::Fake, "Fake"},         {ScrambleRule::Shuffle, "Shuffle"},
        {ScrambleRule::Mask, "Mask"},   {ScrambleRule::Null, "Set to NULL"},  {ScrambleRule::Fixed, "One value"},
        {ScrambleRule::Noise, "Noise"}, {ScrambleRule::DateShift, "Date shift"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuleChoiceViewModel::Name(c.rule), QString::fromLatin1(c.label));
}

// ---- Words for a plan's setting

ColumnPlan PlanOf(ScrambleRule rule, const QString& type = u"nvarchar(50)"_s) {
    // The plan is put together by hand, without the planner, so that a test can set one field and
    // see its effect alone. The one type text feeds both the column and the parsed fill type,
    // which keeps the two in agreement.
    ColumnPlan plan;
    plan.Column = Veilwork::ColumnRef(Testing::SchemaFixture::Column(u"Col"_s, type));
    plan.Type = Fernlot::FillType::Parse(type);
    plan.Rule = rule;
    plan.Why = u"Because."_s;
    return plan;
}

TEST_F(Rows, SettingTextSaysWhatTheRuleDoes) {
    // Each call starts from a new plan and changes it after the rule is set, so a value given in
    // one case can not leak into the next.
    auto with = [](ScrambleRule rule, auto change) {
        ColumnPlan plan = PlanOf(rule);
        change(plan);
        return ScrambleColumnViewModel::SettingText(plan);
    };
    // The expected label is looked up in the generator list, so rewording a generator there does
    // not break this test.
    const QString email = Fernlot::Generators::ByKey().Find(u"email")->Label;
    // The day count is grouped in thousands by the current locale, which is why 36500 reads 36,500
    // here.
    EXPECT_EQ(with(ScrambleRule::DateShift, [](ColumnPlan& p) { p.Days = 36500; }), u"up to 36,500 days"_s);
    EXPECT_EQ(with(ScrambleRule::Noise, [](ColumnPlan& p) { p.Percent = 10; }), u"up to 10 in a hundred"_s);
    EXPECT_EQ(with(ScrambleRule::Mask, [](ColumnPlan& p) { p.Keep = 4; }), u"keeps the last 4"_s);
    // The mask's amount is printed as it stands: a negative one is neither clamped nor refused,
    // and 12345 below gets no thousands sign, unlike the days above.
    EXPECT_EQ(with(ScrambleRule::Mask, [](ColumnPlan& p) { p.Keep = -1; }), u"keeps the last -1"_s);
    EXPECT_EQ(with(ScrambleRule::Mask, [](ColumnPlan& p) { p.Keep = 12345; }), u"keeps the last 12345"_s);
    // A Fixed rule with no value writes NULL, and the text says so instead of staying empty.
    EXPECT_EQ(with(ScrambleRule::Fixed, [](ColumnPlan&) {}), u"NULL"_s);
    EXPECT_EQ(with(ScrambleRule::Fixed, [](ColumnPlan& p) { p.Value = QString(u"n/a"_s); }), u"n/a"_s);
    EXPECT_EQ(with(ScrambleRule::Fake, [](ColumnPlan& p) { p.Generator = u"email"_s; }), email);
    // A key that the generator list does not know is shown as it is, so the row still tells what
    // was stored. With no key at all the text is empty.
    EXPECT_EQ(with(ScrambleRule::Fake, [](ColumnPlan& p) { p.Generator = u"no-such-key"_s; }), u"no-such-key"_s);
    EXPECT_EQ(with(ScrambleRule::Fake, [](ColumnPlan&) {}), u""_s);
    // These rules take no amount, value or generator, so there is nothing to say beyond the rule's
    // own name.
    for (ScrambleRule rule : {ScrambleRule::Keep, ScrambleRule::Shuffle, ScrambleRule::Null})
        EXPECT_EQ(with(rule, [](ColumnPlan&) {}), u""_s);
}

TEST_F(Rows, SettingTextUsesTheCulturesSigns) {
    // The default locale belongs to the whole process and SettingText reads it when called, so it
    // is set before the text is made. German groups thousands with a point, giving 36.500, while
    // the words stay English.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ColumnPlan days = PlanOf(ScrambleRule::DateShift);
    days.Days = 36500;
    EXPECT_EQ(ScrambleColumnViewModel::SettingText(days), u"up to 36.500 days"_s);
}

// ---- Column rows

// The rows of one table planned from `options`.
class ColumnRows : public Rows {
protected:
    // A fixed date keeps the plan the same on whatever day the tests run. Calling this again
    // replaces plan_, which ends the references that FindTable and Column have handed out. The
    // problem's text is read only if the assertion fails, so an empty list is never asked for its
    // front.
    void Plan(const Veilwork::ScrambleOptions& options) {
        plan_ = ScramblePlanner::Plan(schema_, options, Platform::DateTime(2026, 5, 1));
        ASSERT_TRUE(plan_.Problems.empty()) << plan_.Problems.Items().front().toStdString();
    }
    // The reference points into plan_, so Plan must have run first. A name that is not planned
    // throws, which fails the test at the misspelled name instead of at a later null.
    const TablePlan& FindTable(const QString& name) const {
        for (const TablePlan& table : plan_.Tables)
            if (table.FullName() == name)
                return table;
        throw std::logic_error("no such table plan");
    }
    // Looks the table up through FindTable, so either a wrong table or a wrong column ends the
    // test with an exception. The result lives as long as the current plan_.
    const ColumnPlan& Column(const QString& table, const QString& column) const {
        for (const ColumnPlan& plan : FindTable(table).Columns)
            if (plan.Name() == column)
                return plan;
        throw std::logic_error("no such column plan");
    }
    // Builds a row from the planned column, the rules the planner offers for it, and the setting
    // the user is taken to have stored; nullopt stands for no choice. The setting goes to the row
    // alone and not into the plan. The callback captures the fixture, so a row must not outlive
    // its test.
    std::unique_ptr<ScrambleColumnViewModel> Row(const QString& table, const QString& column,
                                                 std::optional<ColumnScramble> setting = std::nullopt) {
        const ColumnPlan& plan = Column(table, column);
        return std::make_unique<ScrambleColumnViewModel>(plan, ScramblePlanner::Choices(FindTable(table), plan), setting,
                                                         [this](ScrambleColumnViewModel& row) {
                                                             // What is kept is a copy of the row's settings at
                                                             // the moment of the report, so later edits do not
                                                             // change earlier entries.
                                                             reports_.push_back(row.Settings());
                                                         });
    }
    static QStringList Labels(const ScrambleColumnViewModel& row) {
        QStringList labels;
        for (const RuleChoiceViewModel* choice : row.RuleChoices())
            labels << choice->Label();
        return labels;
    }
    // The other fields keep their defaults. Comparing a row's settings with this by equality
    // therefore also proves that the row left nothing over in them.
    static ColumnScramble Setting(ScrambleRule rule) { return ColumnScramble{.Rule = rule}; }

    Sql::Schema::DatabaseSchema schema_ = SmallSchema();
    Veilwork::ScramblePlan plan_;
    // One entry for each report, in order, from whichever rows the test made. A nullopt entry
    // means that the row went back to automatic.
    std::vector<std::optional<ColumnScramble>> reports_;
};

TEST_F(ColumnRows, ALockedColumnIsKeptAndOffersNothing) {
    Plan(Ticking({u"dbo.Customer"_s}));
    auto row = Row(u"dbo.Customer"_s, u"Id"_s);
    EXPECT_FALSE(row->CanChoose());
    EXPECT_EQ(row->FixedText(), u"Kept"_s);
    EXPECT_TRUE(row->ShowsAutomatic());
    // One check covers the five inputs: a single one showing makes the whole expression true and
    // fails the test.
    EXPECT_FALSE(row->ShowsGenerator() || row->ShowsValue() || row->ShowsKeep() || row->ShowsPercent() ||
                 row->ShowsDays());
    EXPECT_EQ(row->RuleChoices().size(), 1u);  // the automatic entry alone
    EXPECT_EQ(row->TypeText(), u"int"_s);
}

TEST_F(ColumnRows, WithoutAChoiceTheAutomaticEntriesSayWhatThePlanDoes) {
    Plan(Ticking({u"dbo.Customer"_s}));
    auto email = Row(u"dbo.Customer"_s, u"Email"_s);
    const ColumnPlan& plan = Column(u"dbo.Customer"_s, u"Email"_s);
    // The lines below read the plan's generator, which a Fake plan has. Should the planner pick
    // another rule for Email, the test stops here and not at an empty optional.
    ASSERT_EQ(plan.Rule, ScrambleRule::Fake);
    EXPECT_FALSE(email->IsChosen());
    // Entries are compared by address: the selected entry has to be the very object in the list,
    // not one that merely reads the same.
    EXPECT_EQ(email->SelectedRule(), email->RuleChoices().front());
    EXPECT_EQ(email->RuleChoices().front()->Label(), u"Automatic: Fake"_s);
    EXPECT_EQ(email->SelectedGenerator(), email->GeneratorChoices().front());
    EXPECT_EQ(email->GeneratorChoices().front()->Label(),
              u"Automatic: "_s + Fernlot::Generators::ByKey().Find(*plan.Generator)->Label);
    EXPECT_EQ(email->AutomaticSetting(), Fernlot::Generators::ByKey().Find(*plan.Generator)->Label);
    EXPECT_EQ(email->Why(), plan.Why);
    EXPECT_EQ(email->TypeText(), u"nvarchar(200) null"_s);
    EXPECT_TRUE(email->ShowsAutomatic());
    // An untouched row has no settings to store, and building it reports nothing. A report here
    // would turn merely showing a column into a choice.
    EXPECT_EQ(email->Settings(), std::nullopt);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ColumnRows, AStoredMaskSelectsItsEntryWithItsAmount) {
    ColumnScramble mask = Setting(ScrambleRule::Mask);
    // The options given to the planner know nothing of this mask, so the amount and the selected
    // rule can only have come from the stored setting.
    mask.Keep = 6;
    Plan(Ticking({u"dbo.Customer"_s}));
    auto row = Row(u"dbo.Customer"_s, u"Email"_s, mask);
    // The automatic entry has no rule, so this check both rules it out and guards the dereference
    // on the next line.
    ASSERT_TRUE(row->SelectedRule()->Rule());
    EXPECT_EQ(*row->SelectedRule()->Rule(), ScrambleRule::Mask);
    EXPECT_EQ(row->Keep(), 6);
    EXPECT_TRUE(row->IsChosen());
    EXPECT_TRUE(row->ShowsKeep());
    EXPECT_FALSE(row->ShowsAutomatic());
    // Once a choice is stored, the first entry drops the rule after the colon: the plan's rule is
    // no longer what automatic would do.
    EXPECT_EQ(row->RuleChoices().front()->Label(), u"Automatic"_s);
    EXPECT_EQ(row->Settings(), mask);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ColumnRows, AStoredRuleNoLongerOfferedIsListedLastAndSelected) {
    // A NOT NULL column offers no Set to NULL; a stored one still has its entry.
    Plan(Ticking({u"dbo.Customer"_s}));
    const ColumnPlan& code = Column(u"dbo.Customer"_s, u"Code"_s);
    const auto offered = ScramblePlanner::Choices(FindTable(u"dbo.Customer"_s), code);
    ASSERT_TRUE(std::find(offered.begin(), offered.end(), ScrambleRule::Null) == offered.end());
    auto row = Row(u"dbo.Customer"_s, u"Code"_s, Setting(ScrambleRule::Null));
    // The two extra entries are the automatic one in front and the stored rule at the end: five
    // offered rules would give seven entries.
    EXPECT_EQ(row->RuleChoices().size(), offered.size() + 2);
    EXPECT_EQ(row->RuleChoices().back()->Label(), u"Set to NULL"_s);
    EXPECT_EQ(row->SelectedRule(), row->RuleChoices().back());
}

TEST_F(ColumnRows, EditsReportTheChoiceAsTheUserMadeIt) {
    Plan(Ticking({u"dbo.Customer"_s}));
    auto row = Row(u"dbo.Customer"_s, u"FirstName"_s);
    // The automatic entry's empty rule equals no rule asked for, so it is never returned here. The
    // entry belongs to the row, which must stay alive while it is used.
    auto entry = [&row](ScrambleRule rule) {
        for (RuleChoiceViewModel* choice : row->RuleChoices())
            if (choice->Rule() == rule)
                return choice;
        throw std::logic_error("rule not offered");
    };

    // Seven calls follow and six of them report. The order matters: each change of rule comes
    // after an input was filled, to show that the input does not travel on to the next rule.
    row->SetSelectedRule(entry(ScrambleRule::Fixed));
    row->SetValue(u"  as typed "_s);
    row->SetSelectedRule(entry(ScrambleRule::Mask));
    row->SetKeep(Decimal(6));
    row->SetKeep(Decimal::Parse(u"6.0"));  // the same number: nothing to report
    row->SetSelectedRule(entry(ScrambleRule::Shuffle));
    row->SetSelectedRule(row->RuleChoices().front());

    // The typed text is stored with its outer spaces, as they may be meant. The Mask that follows
    // in the list carries no value, which shows that changing the rule emptied it.
    ColumnScramble fixedTyped = Setting(ScrambleRule::Fixed);
    fixedTyped.Value = u"  as typed "_s;
    ColumnScramble masked = Setting(ScrambleRule::Mask);
    masked.Keep = 6;
    const std::vector<std::optional<ColumnScramble>> expected{
        Setting(ScrambleRule::Fixed), fixedTyped, Setting(ScrambleRule::Mask), masked, Setting(ScrambleRule::Shuffle),
        std::nullopt};
    EXPECT_EQ(reports_, expected);
    EXPECT_FALSE(row->IsChosen());
    // Going back to automatic empties the inputs too, so picking a rule again does not bring the
    // old text or amount back.
    EXPECT_EQ(row->Value(), u""_s);
    EXPECT_EQ(row->Keep(), std::nullopt);
}

TEST_F(ColumnRows, AnotherRuleStartsFromEmptyInputs) {
    ColumnScramble mask = Setting(ScrambleRule::Mask);
    mask.Keep = 6;
    Plan(Ticking({u"dbo.Customer"_s}));
    // BirthDate offers no Mask; a stored one is listed all the same.
    auto row = Row(u"dbo.Customer"_s, u"BirthDate"_s, mask);
    RuleChoiceViewModel* shift = nullptr;
    for (RuleChoiceViewModel* choice : row->RuleChoices())
        if (choice->Rule() == ScrambleRule::DateShift)
            shift = choice;
    ASSERT_TRUE(shift);
    row->SetSelectedRule(shift);
    EXPECT_EQ(row->Keep(), std::nullopt);
    // Emptying the old amount is part of the change of rule and makes no report of its own, hence
    // one report and not two.
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_.back(), Setting(ScrambleRule::DateShift));
    EXPECT_TRUE(row->ShowsDays());
    // The input passes through the whole-number rounding: 30.5 is halfway and goes to the even 30,
    // where rounding halves up would give 31.
    row->SetDays(Decimal::Parse(u"30.5"));
    ColumnScramble days = Setting(ScrambleRule::DateShift);
    days.Days = 30;
    EXPECT_EQ(reports_.back(), days);
}

TEST_F(ColumnRows, TheGeneratorListHoldsTheFakeableGeneratorsThatFit) {
    Plan(Ticking({u"dbo.Customer"_s}));
    auto date = Row(u"dbo.Customer"_s, u"BirthDate"_s);
    const auto& choices = date->GeneratorChoices();
    ASSERT_GT(choices.size(), 1u);
    EXPECT_FALSE(choices.front()->Key());
    EXPECT_EQ(choices.front()->Group(), u""_s);
    const ColumnPlan& plan = Column(u"dbo.Customer"_s, u"BirthDate"_s);
    // Starts at 1 because entry 0 is the automatic one, which has no key. Each key is checked to
    // be there before it is read.
    for (size_t i = 1; i < choices.size(); ++i) {
        ASSERT_TRUE(choices[i]->Key());
        EXPECT_TRUE(Veilwork::ScrambleValues::Fakeable().contains(*choices[i]->Key()));
        EXPECT_TRUE(Fernlot::Generators::Fits(*choices[i]->Key(), plan.Type)) << choices[i]->Key()->toStdString();
    }
    // The automatic entry adds a null string to the list, which matches neither of the two names
    // looked for below.
    const auto keys = [&choices] {
        QStringList all;
        for (const auto* choice : choices)
            all << choice->Key().value_or(QString());
        return all;
    }();
    EXPECT_TRUE(keys.contains(u"birth-date"_s));
    EXPECT_FALSE(keys.contains(u"email"_s));
    // The entries but the automatic one are the same objects in every row.
    auto email = Row(u"dbo.Customer"_s, u"Email"_s);
    // The automatic entry can not be shared between rows, since its label names the generator
    // planned for its own column.
    EXPECT_NE(email->GeneratorChoices().front(), choices.front());
    EXPECT_EQ(std::count_if(email->GeneratorChoices().begin() + 1, email->GeneratorChoices().end(),
                            [&](auto* entry) { return std::find(choices.begin(), choices.end(), entry) != choices.end(); }),
              std::count_if(choices.begin() + 1, choices.end(), [&](auto* entry) {
                  return std::find(email->GeneratorChoices().begin(), email->GeneratorChoices().end(), entry) !=
                         email->GeneratorChoices().end();
              }));
}

TEST_F(ColumnRows, AStoredGeneratorThatNoLongerFitsShowsAsAutomatic) {
    ColumnScramble fake = Setting(ScrambleRule::Fake);
    fake.Generator = u"EMAIL"_s;
    Plan(Ticking({u"dbo.Customer"_s}));
    auto fits = Row(u"dbo.Customer"_s, u"Email"_s, fake);
    ASSERT_TRUE(fits->SelectedGenerator()->Key());
    EXPECT_EQ(*fits->SelectedGenerator()->Key(), u"email"_s);  // found ignoring case
    // An email address does not fit a date column, so the list has no entry to select and falls
    // back to the automatic one. The last check matters as much: showing the row must not report,
    // or the stored choice would be overwritten without an edit.
    auto date = Row(u"dbo.Customer"_s, u"BirthDate"_s, fake);
    EXPECT_EQ(date->SelectedGenerator(), date->GeneratorChoices().front());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ColumnRows, ApplyRefreshesThePlansWordsAndKeepsTheInputs) {
    Plan(Ticking({u"dbo.Customer"_s}));
    auto row = Row(u"dbo.Customer"_s, u"FirstName"_s);
    for (RuleChoiceViewModel* choice : row->RuleChoices())
        if (choice->Rule() == ScrambleRule::Fixed)
            row->SetSelectedRule(choice);
    row->SetValue(u"x"_s);
    // The two edits above have reported already. Clearing the list leaves the last check to see
    // only what Apply itself does.
    reports_.clear();
    // A copy of the planned column, changed to what a new plan would hold after the user's choice,
    // stands for the next planning result.
    ColumnPlan fixed = Column(u"dbo.Customer"_s, u"FirstName"_s);
    fixed.Rule = ScrambleRule::Fixed;
    fixed.Value = QString(u"x"_s);
    fixed.Why = u"You chose it."_s;
    row->Apply(fixed);
    EXPECT_EQ(row->Why(), u"You chose it."_s);
    EXPECT_EQ(row->AutomaticSetting(), u"x"_s);
    EXPECT_EQ(row->Value(), u"x"_s);
    EXPECT_EQ(row->RuleChoices().front()->Label(), u"Automatic"_s);
    // Apply brings in a new plan and is no edit. A report from it would be taken for the user
    // changing the column again.
    EXPECT_TRUE(reports_.empty());
}

// ---- Table rows

TablePlan TablePlanWith(int changed, QStringList notes) {
    using namespace Testing::SchemaFixture;
    // The plan gets the changed columns plus one that is kept, so a row that counted all columns
    // would be off by one: for 3 it holds four columns and has to say 3 columns. With 0 there is
    // just the kept one.
    TablePlan plan;
    plan.Table = Veilwork::TableRef(Table(u"dbo.T"_s, {Column(u"A"_s, u"int"_s)}));
    std::vector<ColumnPlan> columns;
    for (int i = 0; i < changed + 1; ++i)
        columns.push_back(PlanOf(i < changed ? ScrambleRule::Shuffle : ScrambleRule::Keep));
    plan.Columns = List<ColumnPlan>(std::move(columns));
    plan.Notes = List<QString>(std::vector<QString>(notes.begin(), notes.end()));
    return plan;
}

TEST_F(Rows, TableRowsTagsAndTips) {
    const TablePlan oneNote = TablePlanWith(1, {u"Note one."_s});
    const TablePlan threeNotes = TablePlanWith(3, {u"A."_s, u"B."_s, u"C."_s});
    const Veilwork::SkippedTable skipped{u"dbo.T"_s, u"It is memory-optimized."_s};
    // The order of precedence shows in the first case: a table left out shows that reason even
    // though it has three notes, and without amber. In the last two cases the tag's text is still
    // there while HasTag is false, so HasTag decides whether it shows.
    const struct {
        const char* name;
        const TablePlan* plan;
        const Veilwork::SkippedTable* skipped;
        bool personal;
        bool ticked;
        const char* tag;
        const char* tip;
        bool amber;
        bool hasTag;
        const char* changes;
    } cases[] = {
        {"left out, even with notes", &threeNotes, &skipped, false, true, "left out", "It is memory-optimized.", false,
         true, "3 columns"},
        {"one note", &oneNote, nullptr, false, true, "1 note", "Note one.", true, true, "1 column"},
        {"three notes", &threeNotes, nullptr, false, true, "3 notes", "A.\nB.\nC.", true, true, "3 columns"},
        {"looks personal", nullptr, nullptr, true, false, "looks personal",
         "Its columns' names say they hold personal data. Tick it to scramble it.", true, true, ""},
        {"personal and ticked", nullptr, nullptr, true, true, "looks personal", "", false, false, ""},
        {"plain", nullptr, nullptr, false, false, "looks personal", "", false, false, ""},
    };
    for (const auto& c : cases) {
        // Each case gets a new row with an empty callback. The tick is set through Tick, which
        // does not report, and before ApplyPlan, because the personal hint depends on it.
        ScrambleTableViewModel row(u"dbo.T"_s, std::nullopt, {});
        row.Tick(c.ticked);
        row.ApplyPlan(c.plan, c.skipped, c.personal);
        EXPECT_EQ(row.TagText(), QString::fromLatin1(c.tag)) << c.name;
        EXPECT_EQ(row.TagTip(), QString::fromLatin1(c.tip)) << c.name;
        EXPECT_EQ(row.IsAmber(), c.amber) << c.name;
        EXPECT_EQ(row.HasTag(), c.hasTag) << c.name;
        EXPECT_EQ(row.IsLeftOut(), c.skipped != nullptr) << c.name;
        EXPECT_EQ(row.ChangesText(), QString::fromLatin1(c.changes)) << c.name;
    }
    const TablePlan nothing = TablePlanWith(0, {});
    ScrambleTableViewModel row(u"dbo.T"_s, std::nullopt, {});
    row.ApplyPlan(&nothing, nullptr, false);
    EXPECT_EQ(row.ChangesText(), u"nothing changes"_s);
}

TEST_F(Rows, TickingAPersonalTableReportsOnceAndHidesTheTag) {
    int reported = 0;
    // The row keeps a callback that refers to the counter, so the counter is declared first and
    // outlives it.
    ScrambleTableViewModel row(u"dbo.Person"_s, 400, [&reported](ScrambleTableViewModel&) { ++reported; });
    row.ApplyPlan(nullptr, nullptr, true);
    ASSERT_TRUE(row.ShowsPersonal());
    // This is the user's way to tick, and it reports. The personal hint goes away at once, without
    // another ApplyPlan, because it asks for a tick that has now been given.
    row.SetIsChecked(true);
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(row.ShowsPersonal());
    EXPECT_FALSE(row.HasTag());
    row.SetIsChecked(true);  // the same: nothing is reported
    EXPECT_EQ(reported, 1);
    row.Tick(false);  // the workspace's own: nothing is reported
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(row.IsChecked());
}

TEST_F(Rows, RowCountsInTheCurrentCulture) {
    // Only 1 takes the singular; 0 is a plural. An unknown count gives no text at all, so that it
    // can not be read as an empty table.
    EXPECT_EQ(ScrambleTableViewModel(u"a.b"_s, 1, {}).RowsNowText(), u"1 row"_s);
    EXPECT_EQ(ScrambleTableViewModel(u"a.b"_s, 0, {}).RowsNowText(), u"0 rows"_s);
    EXPECT_EQ(ScrambleTableViewModel(u"a.b"_s, 12345, {}).RowsNowText(), u"12,345 rows"_s);
    EXPECT_EQ(ScrambleTableViewModel(u"a.b"_s, std::nullopt, {}).RowsNowText(), u""_s);
}

}  // namespace
}  // namespace Vantrel::App::Tests
