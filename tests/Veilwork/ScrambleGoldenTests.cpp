// Replacement values as users see them, pinned for every build: the recorded
// replacements of every fakeable key in every locale, and of the other rules;
// a sweep over locales, keys, seeds and column types checking that every value
// is complete (no template mark left) and fits its column; and replacements
// that depend on nothing but the seed, locale, rule, type and old value.
//
// tests/Veilwork/golden-replacements.json holds the recorded values. After a
// deliberate change, regenerate it and review the difference:
//   VANTREL_GOLDEN_REGENERATE=1 tests_veilwork --gtest_filter='Golden*'

#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Platform/Faker/Faker.h"
#include "Veilwork/ScrambleValues.h"
#include "tests/Veilwork/NaturalTypes.h"
#include "tests/Veilwork/PlanPieces.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;
using Fernlot::FillFamily;
using Fernlot::FillType;
using Fernlot::FillValues::Convert;
using Platform::DateTime;
using Platform::DateTimeOffset;
using Platform::Decimal;
using Platform::RowValue;
using Platform::TimeSpan;
using Testing::NaturalTypes;
using Json = nlohmann::ordered_json;

using Testing::Plan;
using Testing::Now;
const int32_t GoldenSeeds[] = {1, 20260501, std::numeric_limits<int32_t>::min()};

std::string Std(const QString& text) { return text.toStdString(); }

QString Display(const RowValue& value) {
    return Fernlot::FillValues::Display(value).value_or(QStringLiteral("<null>"));
}

// Two old values of the kind a column of `type` holds.
std::vector<RowValue> OldValues(const FillType& type) {
    switch (type.Family) {
    case FillFamily::Integer: return {RowValue(int32_t(17)), RowValue(int32_t(250))};
    case FillFamily::Decimal: return {RowValue(Decimal::Parse(u"12.5")), RowValue(Decimal::Parse(u"-3.25"))};
    case FillFamily::Bit: return {RowValue(true), RowValue(false)};
    case FillFamily::Date:
    case FillFamily::DateTime: return {RowValue(DateTime(1980, 2, 29)), RowValue(DateTime(2001, 12, 31, 23, 59, 59))};
    case FillFamily::Time: return {RowValue(TimeSpan::FromHours(8.5)), RowValue(TimeSpan(863999999999LL))};
    case FillFamily::Guid:
        return {RowValue(Platform::Guid::Parse(u"6F9619FF-8B86-D011-B42D-00C04FC964FF")), RowValue(Platform::Guid())};
    case FillFamily::Binary: return {RowValue(QByteArray("\x01\x02\x03", 3)), RowValue(QByteArray("\xff", 1))};
    default: return {RowValue(QStringLiteral("Anna Berg")), RowValue(QString::fromUtf8("Zoë Ångström"))};
    }
}

Json MakeFakeGoldens() {
    Json byLocale = Json::object();
    for (const QString& locale : Platform::Faker::Locales()) {
        Json byKey = Json::object();
        for (const int32_t seed : GoldenSeeds) {
            ScrambleValues values(seed, locale, Now);
            for (const auto& [key, type] : NaturalTypes()) {
                const ColumnPlan plan =
                    Plan(QStringLiteral("C"), QString::fromUtf8(type), ScrambleRule::Fake, QString::fromUtf8(key));
                for (const RowValue& old : OldValues(plan.Type))
                    byKey[key][std::to_string(seed) + " " + Std(Display(old))] =
                        Std(Display(values.Scramble(plan, old)));
            }
        }
        byLocale[Std(locale)] = byKey;
    }
    return byLocale;
}

// One case of the other rules: a column, the rule's setting and an old value.
struct RuleCase {
    const char* name;
    const char* type;
    ScrambleRule rule;
    int32_t setting;  // Keep, Percent or Days
    RowValue old;
};

std::vector<RuleCase> RuleCases() {
    return {
        {"mask nvarchar(50) keep 4", "nvarchar(50)", ScrambleRule::Mask, 4, QStringLiteral("A1b2-C3d4")},
        {"mask nvarchar(50) keep 0", "nvarchar(50)", ScrambleRule::Mask, 0, QString::fromUtf8("Zoë Ångström 𝔘x 李")},
        {"mask varchar(20) keep 4", "varchar(20)", ScrambleRule::Mask, 4, QStringLiteral("+44 20 7946 0018")},
        {"mask int keep 0", "int", ScrambleRule::Mask, 0, int32_t(123456)},
        {"noise decimal(18,4) 10%", "decimal(18,4)", ScrambleRule::Noise, 10, Decimal(12345)},
        {"noise int 25%", "int", ScrambleRule::Noise, 25, int32_t(1000)},
        {"noise money 10%", "money", ScrambleRule::Noise, 10, Decimal::Parse(u"19.99")},
        {"noise float 10%", "float", ScrambleRule::Noise, 10, 1.5e10},
        {"noise real 50%", "real", ScrambleRule::Noise, 50, 3.5f},
        {"shift date 365 days", "date", ScrambleRule::DateShift, 365, DateTime(1990, 7, 4)},
        {"shift datetime2(7) 30 days", "datetime2(7)", ScrambleRule::DateShift, 30, DateTime(2024, 3, 5, 14, 30)},
        {"shift datetimeoffset(7) 365 days", "datetimeoffset(7)", ScrambleRule::DateShift, 365,
         DateTimeOffset(DateTime(2024, 2, 29, 10, 0), TimeSpan::FromHours(2))},
        {"shift smalldatetime 365 days", "smalldatetime", ScrambleRule::DateShift, 365, DateTime(2079, 1, 1)},
        {"shift nvarchar(30) 10 days", "nvarchar(30)", ScrambleRule::DateShift, 10, QStringLiteral("2024-02-29")},
    };
}

Json MakeRuleGoldens() {
    Json rules = Json::object();
    for (const RuleCase& c : RuleCases()) {
        ColumnPlan plan = Plan(QStringLiteral("C"), QString::fromUtf8(c.type), c.rule);
        plan.Keep = plan.Percent = plan.Days = c.setting;
        Json bySeed = Json::object();
        for (const int32_t seed : {GoldenSeeds[0], GoldenSeeds[1]}) {
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            bySeed[std::to_string(seed) + " " + Std(Display(c.old))] = Std(Display(values.Scramble(plan, c.old)));
        }
        rules[c.name] = bySeed;
    }
    Json shuffles = Json::object();
    for (const int32_t seed : {GoldenSeeds[0], GoldenSeeds[1]}) {
        ScrambleValues values(seed, QStringLiteral("en"), Now);
        for (const int32_t batch : {0, 1}) {
            std::vector<RowValue> batchValues;
            for (int32_t i = 0; i < 10; ++i)
                batchValues.push_back(i == 3 ? RowValue(Platform::DbNull{}) : RowValue(i));
            values.Shuffle(batchValues, QStringLiteral("dbo.Customer"), QStringLiteral("City"), batch);
            std::string order;
            for (const RowValue& v : batchValues)
                order += (order.empty() ? "" : " ") + Std(Display(v));
            shuffles[std::to_string(seed) + " batch " + std::to_string(batch)] = order;
        }
    }
    rules["shuffle dbo.Customer.City 0..9 with NULL at 3"] = shuffles;
    return rules;
}

Json MakeGoldens() {
    Json types = Json::object();
    for (const auto& [key, type] : NaturalTypes())
        types[key] = type;
    Json all = Json::object();
    all["types"] = types;
    all["fake"] = MakeFakeGoldens();
    all["rules"] = MakeRuleGoldens();
    return all;
}

// Every leaf of `made` under `path` compared with `recorded`; returns the
// number of differences and reports the first few.
int Compare(const Json& made, const Json& recorded, const std::string& path, int reported = 0) {
    int differences = 0;
    if (made.is_object()) {
        if (!recorded.is_object()) {
            ADD_FAILURE() << path << ": not recorded as an object";
            return 1;
        }
        for (const auto& [name, value] : made.items()) {
            if (!recorded.contains(name)) {
                if (reported + differences < 20)
                    ADD_FAILURE() << path << "/" << name << ": not recorded";
                ++differences;
                continue;
            }
            differences += Compare(value, recorded.at(name), path + "/" + name, reported + differences);
        }
        for (const auto& [name, value] : recorded.items()) {
            if (!made.contains(name)) {
                if (reported + differences < 20)
                    ADD_FAILURE() << path << "/" << name << ": recorded but no longer made";
                ++differences;
            }
        }
        return differences;
    }
    if (made != recorded) {
        if (reported < 20)
            ADD_FAILURE() << path << ": made " << made.dump() << ", recorded " << recorded.dump();
        return 1;
    }
    return 0;
}

TEST(GoldenReplacements, EveryKeyLocaleSeedAndRuleGivesItsRecordedValue) {
    ASSERT_EQ(NaturalTypes().size(), size_t(ScrambleValues::Fakeable().size()));
    for (qsizetype i = 0; i < ScrambleValues::Fakeable().size(); ++i) {
        const QString key = QString::fromUtf8(NaturalTypes()[size_t(i)].first);
        ASSERT_EQ(key, ScrambleValues::Fakeable()[i]);
        ASSERT_TRUE(
            Fernlot::Generators::Fits(key, FillType::Parse(QString::fromUtf8(NaturalTypes()[size_t(i)].second))))
            << Std(key);
    }
    const std::string path = VANTREL_VEILWORK_TEST_DIR "/golden-replacements.json";
    const Json made = MakeGoldens();
    if (!qgetenv("VANTREL_GOLDEN_REGENERATE").isEmpty()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << made.dump(2) << '\n';
        ASSERT_TRUE(out.good()) << "could not write " << path;
        GTEST_SKIP() << "Wrote " << path << "; review the difference before committing it.";
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path;
    const Json recorded = Json::parse(in);
    EXPECT_EQ(Compare(made, recorded, ""), 0);
}

// The recorded values themselves look right: names in the locale's script,
// e-mail addresses and other internet names in ASCII.
TEST(GoldenReplacements, RecordedValuesHaveTheirShape) {
    const QRegularExpression email(QStringLiteral("^[a-z0-9._]+@[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
    const QRegularExpression ascii(QStringLiteral("^[\\x21-\\x7e]+$"));
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const QRegularExpression kana(QStringLiteral("\\p{Katakana}|\\p{Hiragana}"));
    const QRegularExpression latin(QStringLiteral("^[\\p{Latin} .'-]+$"));
    for (const QString& locale : Platform::Faker::Locales()) {
        for (int i = 0; i < 30; ++i) {
            ScrambleValues values(GoldenSeeds[i % 3], locale, Now);
            const RowValue old = QStringLiteral("Anna Berg %1").arg(i);
            auto fake = [&](const char* key, const char* type) {
                const ColumnPlan plan =
                    Plan(QStringLiteral("C"), QString::fromUtf8(type), ScrambleRule::Fake, QString::fromUtf8(key));
                return Display(values.Scramble(plan, old));
            };
            const std::string where = Std(locale) + " " + Std(Display(old));
            const QString mail = fake("email", "nvarchar(200)");
            EXPECT_TRUE(email.match(mail).hasMatch()) << where << " " << Std(mail);
            for (const char* key : {"url", "domain", "ip-address", "iban", "account-number", "password", "code",
                                    "currency-code", "country-code"}) {
                const QString value = fake(key, "nvarchar(200)");
                EXPECT_TRUE(ascii.match(value).hasMatch()) << where << " " << key << " " << Std(value);
            }
            for (const char* key : {"first-name", "last-name", "full-name"}) {
                const QString name = fake(key, "nvarchar(100)");
                if (locale == QLatin1String("ja") || locale == QLatin1String("zh_CN"))
                    EXPECT_TRUE(han.match(name).hasMatch() || kana.match(name).hasMatch())
                        << where << " " << key << " " << Std(name);
                else
                    EXPECT_TRUE(latin.match(name).hasMatch()) << where << " " << key << " " << Std(name);
            }
        }
    }
}

// ---------------------------------------------------------------- sweep

// Narrow and wide columns of every family a fake value can go into.
const char* const SweepTypes[] = {
    "nvarchar(5)",  "varchar(10)",      "char(2)",      "nvarchar(100)", "sql_variant",
    "decimal(5,2)", "decimal(9,6)",     "tinyint",      "smallint",      "bit",
    "real",         "smallmoney",       "date",         "smalldatetime", "datetimeoffset(3)",
    "time(0)",      "uniqueidentifier", "varbinary(4)",
};

// Keys whose values never hold a "#", "?" or "!" of their own: one left in is
// an unfilled placeholder.
bool PlaceholdersMeanUnfilled(const QString& key) {
    static const QStringList free{QStringLiteral("password"), QStringLiteral("sentence"), QStringLiteral("paragraph"),
                                  QStringLiteral("text")};
    return !free.contains(key);
}

// Whether the text holds a high surrogate without its low one or the reverse.
bool HasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// What is wrong with `value` as a replacement in a column of `type` made with
// `key`; empty when nothing is.
QString Fault(const QString& key, const FillType& type, const RowValue& value) {
    if (Platform::KindOf(value) != Fernlot::FillValues::ClrType(type))
        return QStringLiteral("kind ") + Platform::KindName(Platform::KindOf(value)) +
               QStringLiteral(", column holds ") + Platform::KindName(Fernlot::FillValues::ClrType(type));
    RowValue again;
    try {
        again = Convert(value, type, QStringLiteral("C"));
    } catch (const std::exception& e) {
        return QStringLiteral("converting again failed: ") + QString::fromUtf8(e.what());
    }
    // A floating value read again goes through an exact decimal of 7 (real) or
    // 15 (float) significant digits, which may move its last digits: see
    // RealValuesKeepTheirDigitsWhenConvertedAgain.
    if (again != value && type.Family != FillFamily::Float)
        return QStringLiteral("converting again changes it to ") + Display(again);
    const auto* text = std::get_if<QString>(&value);
    if (text == nullptr)
        return QString();
    if (text->contains(QLatin1String("{{")) || text->contains(QLatin1String("}}")))
        return QStringLiteral("a template mark is left");
    if (PlaceholdersMeanUnfilled(key) &&
        std::any_of(text->begin(), text->end(), [](QChar c) { return c == u'#' || c == u'?' || c == u'!'; }))
        return QStringLiteral("a placeholder is left");
    if (HasLoneSurrogate(*text))
        return QStringLiteral("a character is cut in half");
    if (text->contains(QChar::ReplacementCharacter))
        return QStringLiteral("a replacement character");
    if (type.Length) {
        const qsizetype size = type.IsUnicode() ? text->size() : text->toUtf8().size();
        if (size > *type.Length)
            return QStringLiteral("%1 units, longer than the column's %2").arg(size).arg(*type.Length);
    }
    static const QStringList asciiKeys{QStringLiteral("email"), QStringLiteral("user-name"), QStringLiteral("url"),
                                       QStringLiteral("domain"), QStringLiteral("ip-address")};
    if (asciiKeys.contains(key) &&
        std::any_of(text->begin(), text->end(), [](QChar c) { return c < u' ' || c > u'~'; }))
        return QStringLiteral("not ASCII");
    return QString();
}

struct SweepResult {
    int checked = 0;
    int faults = 0;
};

// Runs every fakeable key in every locale over `count` old values (under four
// run seeds) and the given column types (those the key fits), reporting the
// first few faults.
SweepResult Sweep(const std::vector<QString>& typeTexts, bool unique, int count) {
    SweepResult result;
    const int32_t seeds[] = {3, -77, 20260501, std::numeric_limits<int32_t>::max()};
    for (const QString& locale : Platform::Faker::Locales()) {
        std::vector<std::unique_ptr<ScrambleValues>> runs;
        for (const int32_t seed : seeds)
            runs.push_back(std::make_unique<ScrambleValues>(seed, locale, Now));
        for (const QString& key : ScrambleValues::Fakeable()) {
            for (const QString& typeText : typeTexts) {
                ColumnPlan plan = Plan(QStringLiteral("C"), typeText, ScrambleRule::Fake, key);
                const FillType& type = plan.Type;
                if (!Fernlot::Generators::Fits(key, type))
                    continue;
                plan.Unique = unique;
                for (int i = 0; i < count; ++i) {
                    const RowValue old = QStringLiteral("old value %1").arg(i);
                    RowValue value;
                    QString fault;
                    try {
                        value = runs[size_t(i) % std::size(seeds)]->Scramble(plan, old);
                        fault = Fault(key, type, value);
                    } catch (const std::exception& e) {
                        fault = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
                    }
                    ++result.checked;
                    if (fault.isEmpty())
                        continue;
                    if (++result.faults <= 15)
                        ADD_FAILURE() << Std(locale) << " " << Std(key) << " " << Std(typeText) << " "
                                      << Std(Display(old)) << " -> \"" << Std(Display(value)) << "\": " << Std(fault);
                }
            }
        }
    }
    return result;
}

std::vector<QString> Texts(std::initializer_list<const char*> names) {
    std::vector<QString> types;
    for (const char* name : names)
        types.push_back(QString::fromUtf8(name));
    return types;
}

TEST(SweepReplacements, EveryValueIsCompleteAndFitsItsColumn) {
    std::vector<QString> types;
    for (const char* name : SweepTypes)
        types.push_back(QString::fromUtf8(name));
    const SweepResult result = Sweep(types, false, 200);
    EXPECT_EQ(result.faults, 0) << "of " << result.checked;
    EXPECT_GT(result.checked, 18 * 44 * 200);
}

TEST(SweepReplacements, UniqueCodesKeepValuesInTheirColumn) {
    const SweepResult result =
        Sweep(Texts({"nvarchar(5)", "nchar(10)", "nvarchar(20)", "varchar(10)", "char(12)", "varchar(20)"}), true, 100);
    EXPECT_EQ(result.faults, 0) << "of " << result.checked;
}

// The room for the unique code is counted as the column counts it: a varchar or
// char column's length is in UTF-8 bytes, so letters outside ASCII take more of
// it, and the joined value must still fit whole, code included.
TEST(SweepReplacements, UniqueCodesFitVarcharBytes) {
    struct Case {
        const char* locale;
        const char* key;
        const char* type;
        const char* old;
    };
    const Case cases[] = {
        {"en", "country", "varchar(10)", "old value 18"},  // "Réu o29nyt": 11 bytes
        {"ja", "first-name", "varchar(20)", "old value 1"},
        {"zh_CN", "city", "char(12)", "old value 2"},
        {"sv", "street", "varchar(20)", "old value 3"},
    };
    for (const Case& c : cases) {
        ScrambleValues values(3, QString::fromUtf8(c.locale), Now);
        ColumnPlan plan =
            Plan(QStringLiteral("C"), QString::fromUtf8(c.type), ScrambleRule::Fake, QString::fromUtf8(c.key));
        plan.Unique = true;
        const RowValue value = values.Scramble(plan, RowValue(QString::fromUtf8(c.old)));
        const QString text = std::get<QString>(value);
        EXPECT_LE(text.toUtf8().size(), *plan.Type.Length) << c.locale << " " << c.key << " " << Std(text);
        EXPECT_TRUE(Convert(value, plan.Type, QStringLiteral("C")) == value)
            << c.locale << " " << c.key << " " << Std(text) << " is cut to "
            << Std(Display(Convert(value, plan.Type, QStringLiteral("C"))));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("[a-z0-9]{6}$")).match(text).hasMatch()) << Std(text);
    }
}

// ---------------------------------------------------------------- determinism

TEST(GoldenDeterminism, SeparateObjectsGiveTheSameValueInEveryColumnOfTheRule) {
    const RowValue olds[] = {QStringLiteral("anna@example.com"), QStringLiteral("ANNA@example.com  "),
                             QString::fromUtf8("Zoë"), int32_t(42)};
    for (const QString& locale : Platform::Faker::Locales()) {
        ScrambleValues first(987654, locale, Now);
        ScrambleValues second(987654, locale, Now);
        for (const auto& [key, type] : NaturalTypes()) {
            const ColumnPlan customer = Plan(QStringLiteral("Customer_") + QString::fromUtf8(key),
                                             QString::fromUtf8(type), ScrambleRule::Fake, QString::fromUtf8(key));
            ColumnPlan order = Plan(QStringLiteral("OrderContact"), QString::fromUtf8(type), ScrambleRule::Fake,
                                    QString::fromUtf8(key));
            order.Chosen = true;
            order.Why = QStringLiteral("chosen");
            // The second object sees the values in the opposite order, after other work.
            std::vector<RowValue> a;
            std::vector<RowValue> b;
            for (const RowValue& old : olds)
                a.push_back(first.Scramble(customer, old));
            (void)second.Scramble(Plan(QStringLiteral("X"), QStringLiteral("nvarchar(max)"), ScrambleRule::Fake,
                                       QStringLiteral("paragraph")),
                                  RowValue(QStringLiteral("other")));
            for (qsizetype i = qsizetype(std::size(olds)) - 1; i >= 0; --i)
                b.insert(b.begin(), second.Scramble(order, olds[i]));
            EXPECT_EQ(a, b) << Std(locale) << " " << key;
            EXPECT_EQ(a[0], a[1]) << Std(locale) << " " << key;  // keys ignore case and trailing blanks
        }
    }
    for (const RuleCase& c : RuleCases()) {
        ColumnPlan one = Plan(QStringLiteral("Left"), QString::fromUtf8(c.type), c.rule);
        ColumnPlan two = Plan(QStringLiteral("Right"), QString::fromUtf8(c.type), c.rule);
        one.Keep = one.Percent = one.Days = two.Keep = two.Percent = two.Days = c.setting;
        ScrambleValues first(5, QStringLiteral("de"), Now);
        ScrambleValues second(5, QStringLiteral("ja"), Now);  // the locale plays no part outside Fake
        EXPECT_EQ(first.Scramble(one, c.old), second.Scramble(two, c.old)) << c.name;
    }
}

}  // namespace
}  // namespace Vantrel::Veilwork
