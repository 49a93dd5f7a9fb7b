// The choices and plan records: defaults, value equality with collections by
// identity, computed members and lookups.

#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkException.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;

// Sets just the column record, the parsed type and the rule; the other members keep the defaults
// of ColumnPlan, which the TextForm test reads back as Keep = 4, Percent = 10 and Days = 365. The
// type text is written twice, once for the schema column and once for the parser, so change both
// together.
ColumnPlan PlanOf(const QString& name, ScrambleRule rule) {
    ColumnPlan plan;
    plan.Column = Column(name, QStringLiteral("nvarchar(50)"));
    plan.Type = Fernlot::FillType::Parse(u"nvarchar(50)");
    plan.Rule = rule;
    return plan;
}

// The schema table is built without columns; the given plans go into the plan's own Columns list,
// which is what Changed and ReadsRows are tested on. Id stands as the key and the notes stay
// empty, which the text form shows as "Notes = []".
TablePlan TableOf(const QString& fullName, std::vector<ColumnPlan> columns) {
    return TablePlan{Table(fullName, {}), List<QString>{QStringLiteral("Id")}, List<ColumnPlan>(std::move(columns)),
                     List<QString>()};
}

TEST(ScrambleOptions, DefaultsAndLookupIgnoringCase) {
    const ScrambleOptions defaults;
    EXPECT_TRUE(defaults.Tables.empty());
    EXPECT_FALSE(defaults.Seed.has_value());
    EXPECT_EQ(defaults.Locale, QStringLiteral("en"));
    EXPECT_EQ(defaults.BatchSize, 5000);
    EXPECT_FALSE(defaults.FireTriggers);

    ScrambleOptions options;
    // With returns a new map and leaves the one it is called on as it was, so the result has to be
    // assigned back.
    options.Tables = options.Tables.With(QStringLiteral("dbo.Customer"), TableScramble{});
    EXPECT_TRUE(options.Tables.Contains(u"DBO.CUSTOMER"));
    // Find gives a pointer to the entry, null when the name is missing. The entry is itself an
    // optional, so a non-null pointer says the table is ticked, not that it carries choices.
    EXPECT_NE(options.Tables.Find(u"dbo.customer"), nullptr);
    EXPECT_FALSE(options.Tables.Contains(u"dbo.Customers"));
}

TEST(ScrambleOptions, WithReplacesAnEntryThatDiffersOnlyInCase) {
    NameMap<int> map{{QStringLiteral("Email"), 1}};
    const NameMap<int> replaced = map.With(QStringLiteral("EMAIL"), 2);
    EXPECT_EQ(replaced.Count(), 1);
    EXPECT_EQ(*replaced.Find(u"email"), 2);
    EXPECT_EQ(*map.Find(u"email"), 1);  // the original is unchanged
    // Without returns a map too, and drops the entry whatever the case of the name it is given:
    // the single entry goes, so the map is empty.
    EXPECT_TRUE(replaced.Without(u"eMail").empty());
}

// Both texts are compared upper-cased, by code point. "Straße" sorts after "STRASSE" because ß
// (0xDF) is not expanded and is greater than S (0x53). The Deseret pair takes two UTF-16 units per
// letter, so changing case unit by unit would leave them different. Where one text is the start of
// the other, the shorter comes first.
TEST(NameMap, OrdinalIgnoringCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"DBO.A", u"dbo.b", -1},  {u"dbo.b", u"dbo.C", -1}, {u"Straße", u"STRASSE", 1},         // ß stays ß
        {u"straße", u"STRAßE", 0}, {u"ab", u"AB_", -1},      {u"\U00010428", u"\U00010400", 0},  // Deseret letters
        {u"_", u"a", 1},  // compared upper-cased: '_' (0x5F) after 'A' (0x41)
    };
    for (const Case& c : cases) {
        const int result = CompareIgnoreCase(QStringView(c.a), QStringView(c.b));
        // Reduces the result to -1, 0 or 1, as the sign is what the order rests on and its size is
        // not part of the test.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << QString::fromUtf16(c.a).toStdString();
    }
}

TEST(ColumnScramble, EqualByValueOverEveryMember) {
    // The members stand in the order Rule, Generator, Value, Keep, Percent, Days, so the 4 is
    // Keep.
    ColumnScramble a{ScrambleRule::Mask, std::nullopt, std::nullopt, 4, std::nullopt, std::nullopt};
    ColumnScramble b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.Keep.reset();
    EXPECT_NE(a, b);  // Keep 4 differs from Keep absent
    ColumnScramble c = a;
    c.Generator = QStringLiteral("Email");
    ColumnScramble d = a;
    d.Generator = QStringLiteral("email");
    EXPECT_NE(c, d);  // texts compare case-sensitive
}

TEST(ScrambleOptions, CollectionsCompareByIdentity) {
    // Each call builds a map of its own, so two results hold the same entries in different
    // objects.
    auto make = [] {
        ScrambleOptions options;
        options.Tables = NameMap<std::optional<TableScramble>>{{QStringLiteral("dbo.A"), std::nullopt}};
        return options;
    };
    const ScrambleOptions first = make();
    const ScrambleOptions second = make();
    EXPECT_NE(first, second);  // same entries, separate maps

    // A copied ScrambleOptions still refers to the same map, so it stays equal and hashes alike.
    const ScrambleOptions copy = first;
    EXPECT_EQ(copy, first);
    EXPECT_EQ(copy.Hash(), first.Hash());
    // Shares its map with first, so the seed alone makes the two differ.
    ScrambleOptions seeded = first;
    seeded.Seed = 7;
    EXPECT_NE(seeded, first);

    EXPECT_NE(TableScramble{}, TableScramble{});  // two default maps are two objects
}

TEST(ScramblePlan, CanScrambleNeedsAChangeAndNoProblems) {
    const TablePlan changing = TableOf(QStringLiteral("dbo.A"), {PlanOf(QStringLiteral("Email"), ScrambleRule::Fake)});
    const TablePlan keeping = TableOf(QStringLiteral("dbo.B"), {PlanOf(QStringLiteral("Notes"), ScrambleRule::Keep)});

    // One table with a changing column is enough, even beside a table where everything is kept.
    // The four lists are Tables, Skipped, Suggested and Problems, in that order.
    ScramblePlan fine{List<TablePlan>{changing, keeping}, {}, {}, {}};
    EXPECT_TRUE(fine.CanScramble());

    // The same changing table as before, but one text in Problems blocks the whole plan.
    ScramblePlan withProblem{
        List<TablePlan>{changing}, {}, {}, List<QString>{QStringLiteral("dbo.Old is not in the database.")}};
    EXPECT_FALSE(withProblem.CanScramble());

    ScramblePlan allKept{List<TablePlan>{keeping}, {}, {}, {}};
    EXPECT_FALSE(allKept.CanScramble());
}

TEST(ScramblePlan, FindIgnoresCase) {
    const ScramblePlan plan{List<TablePlan>{TableOf(QStringLiteral("dbo.Customer"), {})}, {}, {}, {}};
    // The search ignores case, while the plan it returns keeps its own spelling, so DBO.customer
    // finds dbo.Customer.
    const auto found = plan.Find(u"DBO.customer");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->FullName(), QStringLiteral("dbo.Customer"));
    EXPECT_FALSE(plan.Find(u"dbo.Order").has_value());
}

// Keep is neither by row nor by set, and each other rule is exactly one of the two. The split
// matters to the planner: rules that work by row need a primary key, while Null and Fixed can do
// without.
TEST(ColumnPlan, RowAndSetRules) {
    struct Case {
        ScrambleRule rule;
        bool byRow;
        bool bySet;
    };
    const Case cases[] = {
        {ScrambleRule::Keep, false, false},   {ScrambleRule::Fake, true, false},
        {ScrambleRule::Shuffle, true, false}, {ScrambleRule::Mask, true, false},
        {ScrambleRule::Null, false, true},    {ScrambleRule::Fixed, false, true},
        {ScrambleRule::Noise, true, false},   {ScrambleRule::DateShift, true, false},
    };
    for (const Case& c : cases) {
        const ColumnPlan plan = PlanOf(QStringLiteral("C"), c.rule);
        EXPECT_EQ(plan.ByRow(), c.byRow) << ToString(c.rule).toStdString();
        EXPECT_EQ(plan.BySet(), c.bySet) << ToString(c.rule).toStdString();
    }
}

// Changed leaves out the Keep columns and holds the others in table order, here A and C. ReadsRows
// turns true as soon as one column has a rule that works by row, so Null and Fixed alone leave it
// false.
TEST(TablePlan, ChangedAndReadsRows) {
    const TablePlan setOnly = TableOf(QStringLiteral("dbo.A"), {PlanOf(QStringLiteral("A"), ScrambleRule::Null),
                                                                PlanOf(QStringLiteral("B"), ScrambleRule::Keep),
                                                                PlanOf(QStringLiteral("C"), ScrambleRule::Fixed)});
    const auto changed = setOnly.Changed();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].Name(), QStringLiteral("A"));
    EXPECT_EQ(changed[1].Name(), QStringLiteral("C"));
    EXPECT_FALSE(setOnly.ReadsRows());

    const TablePlan rows = TableOf(QStringLiteral("dbo.B"), {PlanOf(QStringLiteral("A"), ScrambleRule::Null),
                                                             PlanOf(QStringLiteral("B"), ScrambleRule::Shuffle)});
    EXPECT_TRUE(rows.ReadsRows());
}

TEST(ScramblePlanner, RuleDisplayWords) {
    const std::pair<ScrambleRule, const char*> cases[] = {
        {ScrambleRule::Keep, "Keep"},
        {ScrambleRule::Fake, "Fake"},
        {ScrambleRule::Shuffle, "Shuffle"},
        {ScrambleRule::Mask, "Mask"},
        {ScrambleRule::Null, "Null"},
        {ScrambleRule::Fixed, "Fixed"},
        {ScrambleRule::Noise, "Noise"},
        {ScrambleRule::DateShift, "Date shift"},
        {static_cast<ScrambleRule>(42), "Date shift"},
    };
    // The last case, 42, lies outside the rules listed before it and gives the same words as
    // DateShift.
    for (const auto& [rule, word] : cases)
        EXPECT_EQ(ScramblePlanner::Rule(rule), QString::fromLatin1(word));
}

TEST(ScrambleRecords, TextForm) {
    // Absent members print nothing after the equals sign, which is why "Days =  }" in the expected
    // text has two spaces.
    const ColumnScramble choice{ScrambleRule::Fake, QStringLiteral("email"), std::nullopt, std::nullopt, 5,
                                std::nullopt};
    EXPECT_EQ(
        choice.ToString(),
        QStringLiteral("ColumnScramble { Rule = Fake, Generator = email, Value = , Keep = , Percent = 5, Days =  }"));
    EXPECT_EQ((SkippedTable{QStringLiteral("dbo.A"), QStringLiteral("why")}).ToString(),
              QStringLiteral("SkippedTable { Table = dbo.A, Why = why }"));

    // Maps print their entries as "name: value", an absent entry as nothing.
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>{
        {QStringLiteral("dbo.A"), TableScramble{NameMap<ColumnScramble>{{QStringLiteral("Email"), choice}}}},
        {QStringLiteral("dbo.B"), std::nullopt}};
    options.Seed = 7;
    EXPECT_EQ(options.ToString(),
              QStringLiteral("ScrambleOptions { Tables = [dbo.A: TableScramble { Columns = [Email: ColumnScramble { "
                             "Rule = Fake, Generator = email, Value = , Keep = , Percent = 5, Days =  }] }, dbo.B: ], "
                             "Seed = 7, Locale = en, BatchSize = 5000, FireTriggers = False }"));

    // Plans print their computed members where they stand.
    ColumnPlan plan = PlanOf(QStringLiteral("Email"), ScrambleRule::Fixed);
    plan.Value = QStringLiteral("x");
    const QString text = plan.ToString();
    // Just the start and the end of the text are compared, so what the column record and the type
    // print in between is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("ColumnPlan { Column = ColumnInfo { Name = Email, ")));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(", Rule = Fixed, Why = , Name = Email, Generator = , Value = text \"x\", "
                                     "Keep = 4, Percent = 10, Days = 365, Chosen = False, Locked = False, "
                                     "Unique = False, ByRow = False, BySet = True }")))
        << text.toStdString();
    const TablePlan table = TableOf(QStringLiteral("dbo.A"), {plan});
    // The expected text embeds the column's own text: Fixed is a change, so the column appears
    // again under Changed, and as it works by set, ReadsRows prints False.
    EXPECT_TRUE(table.ToString().endsWith(QStringLiteral(", Notes = [], FullName = dbo.A, Changed = [") +
                                          plan.ToString() + QStringLiteral("], ReadsRows = False }")));
    // A suggested table does not stand in the way of scrambling; problems do.
    const ScramblePlan whole{List<TablePlan>{table}, {}, List<QString>{QStringLiteral("dbo.B")}, {}};
    EXPECT_TRUE(whole.ToString().endsWith(
        QStringLiteral("], Skipped = [], Suggested = [dbo.B], Problems = [], CanScramble = True }")));
}

TEST(VeilworkException, CarriesItsMessage) {
    // The ë checks the encoding: what() must hold UTF-8, or reading it back with fromUtf8 would
    // not give the same message.
    const VeilworkException failure(QStringLiteral("Veilwork can not fake values with Zoë."));
    EXPECT_EQ(failure.Message(), QStringLiteral("Veilwork can not fake values with Zoë."));
    EXPECT_EQ(QString::fromUtf8(failure.what()), failure.Message());
}

}  // namespace
}  // namespace Vantrel::Veilwork
