#include "FakerMethods.h"

#include "Platform/Faker/Faker.h"
#include "Platform/Faker/FakerData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

using Vantrel::Platform::Faker;
namespace FakerDetail = Vantrel::Platform::FakerDetail;
using FakerTests::Methods;

namespace {

QString SourceDir() { return QStringLiteral(VANTREL_SOURCE_DIR); }

std::string Std(const QString& text) { return text.toStdString(); }

// ---------------------------------------------------------------- locales

TEST(FakerLocales, OffersTheEighteenLocalesAndNothingElse) {
    const QStringList expected{"en", "en_GB", "en_US", "en_AU", "en_CA", "en_IE", "en_ZA", "de", "fr",
                               "es", "it",    "nl",    "pt_BR", "sv",    "nb_NO", "pl",    "ja", "zh_CN"};
    EXPECT_EQ(Faker::Locales(), expected);
    for (const QString& locale : expected)
        EXPECT_TRUE(Faker::HasLocale(locale)) << Std(locale);
    for (const char* other : {"", "EN", "en-GB", "en_gb", "xx", "base", "de_AT", " en"})
        EXPECT_FALSE(Faker::HasLocale(QString::fromUtf8(other))) << other;
    EXPECT_THROW(Faker(QStringLiteral("xx")), std::invalid_argument);
    EXPECT_EQ(Faker(QStringLiteral("fr")).Locale(), QStringLiteral("fr"));
}

TEST(FakerLocales, EveryTemplateReferenceResolvesAndEveryListHasData) {
    for (const QString& locale : Faker::Locales()) {
        SCOPED_TRACE(Std(locale));
        const auto data = FakerDetail::Load(locale);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->unresolved.isEmpty()) << Std(data->unresolved.join(QStringLiteral(", ")));
        const int used[] = {
            data->firstName, data->lastName,        data->fullName,         data->freeEmail,     data->domainSuffix,
            data->phone,     data->jobTitle,        data->company,          data->department,    data->product,
            data->currency,  data->streetAddress,   data->secondaryAddress, data->city,          data->state,
            data->postcode,  data->country,         data->countryAlpha2,    data->countryAlpha3, data->loremWord,
            data->colour,    data->domainAdjective, data->domainNoun};
        for (int index : used) {
            ASSERT_GE(index, 0);
            EXPECT_FALSE(data->lists[static_cast<size_t>(index)].Empty());
        }
        EXPECT_GT(data->ibanFormats.size(), 50u);
        EXPECT_EQ(FakerDetail::Load(locale), data) << "loaded once and shared";
    }
}

TEST(FakerLocales, DefinitionsFallBackOneByOne) {
    // en_AU has its own first names but no job titles: the titles are en's.
    Faker au(QStringLiteral("en_AU"));
    Faker en(QStringLiteral("en"));
    au.Seed(8);
    en.Seed(8);
    EXPECT_EQ(au.JobTitle(), en.JobTitle());
    // The alpha-3 codes come from the base data for every locale but en_CA,
    // whose own data hold Canada alone.
    Faker de(QStringLiteral("de"));
    Faker ca(QStringLiteral("en_CA"));
    QSet<QString> seen;
    for (int seed = 0; seed < 200; ++seed) {
        de.Seed(seed);
        seen.insert(de.CountryCode(true));
        ca.Seed(seed);
        EXPECT_EQ(ca.CountryCode(true), QStringLiteral("CAN"));
    }
    EXPECT_GT(seen.size(), 100);
    // Ireland's states are its counties.
    const auto ie = FakerDetail::Load(QStringLiteral("en_IE"));
    const auto& states = ie->lists[static_cast<size_t>(ie->state)].entries;
    bool hasCork = false;
    for (const auto& e : states)
        hasCork = hasCork || e.text == QStringLiteral("Cork");
    EXPECT_TRUE(hasCork);
    EXPECT_LT(states.size(), 40u);
}

// ---------------------------------------------------------------- goldens

// tests/Faker/golden.json holds the values of every method in every locale for
// a few seeds. Regenerate it (after a deliberate change, reviewed in the diff)
// with: VANTREL_FAKER_REGENERATE=1 build/tests/Faker/tests_faker --gtest_filter=FakerGolden.*
const int goldenSeeds[] = {1, 42, -2147483647 - 1};

nlohmann::ordered_json MakeGoldens() {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const QString& locale : Faker::Locales()) {
        Faker faker(locale);
        nlohmann::ordered_json perSeed = nlohmann::ordered_json::object();
        for (int seed : goldenSeeds) {
            nlohmann::ordered_json perMethod = nlohmann::ordered_json::object();
            for (const auto& method : Methods()) {
                faker.Seed(seed);
                perMethod[method.name] = Std(method.make(faker));
            }
            perSeed[std::to_string(seed)] = perMethod;
        }
        values[Std(locale)] = perSeed;
    }
    return values;
}

TEST(FakerGolden, EveryMethodInEveryLocaleGivesItsRecordedValue) {
    const std::string path = Std(QStringLiteral(VANTREL_FAKER_TEST_DIR "/golden.json"));
    const nlohmann::ordered_json made = MakeGoldens();
    if (!qgetenv("VANTREL_FAKER_REGENERATE").isEmpty()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << made.dump(2) << '\n';
        GTEST_SKIP() << "Wrote " << path << "; review the difference before committing it.";
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path;
    const nlohmann::ordered_json recorded = nlohmann::ordered_json::parse(in);
    ASSERT_EQ(recorded.size(), made.size());
    for (const auto& [locale, seeds] : made.items()) {
        ASSERT_TRUE(recorded.contains(locale)) << locale;
        for (const auto& [seed, methods] : seeds.items())
            for (const auto& [method, value] : methods.items())
                EXPECT_EQ(value, recorded[locale][seed][method]) << locale << " seed " << seed << " " << method;
    }
}

// ---------------------------------------------------------------- sweep

bool HasOpenMark(const QString& value) {
    static const QRegularExpression marks(QStringLiteral(R"(\{\{|\}\}|[#?!*])"));
    return marks.match(value).hasMatch();
}

TEST(FakerSweep, EveryValueIsFilledAndWellFormed) {
    static const QRegularExpression userName(QStringLiteral("^[a-z0-9][a-z0-9._]*$"));
    static const QRegularExpression domain(QStringLiteral(R"(^[a-z0-9]+(-[a-z0-9]+)*(\.[a-z0-9-]+)+$)"));
    static const QRegularExpression digits8(QStringLiteral("^[0-9]{8}$"));
    static const QRegularExpression iban(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{8,30}$"));
    static const QRegularExpression currency(QStringLiteral("^[A-Z]{3}$"));
    static const QRegularExpression password(QStringLiteral(R"(^\w{12}$)"));
    static const QRegularExpression ipv4(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
    for (const QString& locale : Faker::Locales()) {
        SCOPED_TRACE(Std(locale));
        Faker faker(locale);
        for (int seed = 0; seed < 300; ++seed) {
            for (const auto& method : Methods()) {
                faker.Seed(seed * 7919 - 1000000);
                const QString value = method.make(faker);
                ASSERT_FALSE(value.trimmed().isEmpty()) << method.name << " seed " << seed;
                ASSERT_FALSE(HasOpenMark(value)) << method.name << ": " << Std(value);
            }
            faker.Seed(seed);
            const QString user = faker.UserName();
            ASSERT_TRUE(userName.match(user).hasMatch()) << Std(user);
            const QString name = faker.DomainName();
            ASSERT_TRUE(domain.match(name).hasMatch()) << Std(name);
            ASSERT_TRUE(domain.match(faker.FreeEmailDomain()).hasMatch());
            ASSERT_TRUE(digits8.match(faker.AccountNumber(8)).hasMatch());
            const QString account = faker.Iban();
            ASSERT_TRUE(iban.match(account).hasMatch()) << Std(account);
            const QString code = faker.CurrencyCode();
            ASSERT_TRUE(currency.match(code).hasMatch()) << Std(code);
            ASSERT_FALSE(QStringList({"BOV", "CHE", "CHW", "CLF", "COU", "MXV", "USN", "UYI", "UYW"}).contains(code));
            ASSERT_EQ(faker.CountryCode(false).size(), 2);
            ASSERT_EQ(faker.CountryCode(true).size(), 3);
            ASSERT_TRUE(password.match(faker.Password(12)).hasMatch());
            const auto ip = ipv4.match(faker.Ipv4());
            ASSERT_TRUE(ip.hasMatch());
            for (int part = 1; part <= 4; ++part)
                ASSERT_LE(ip.captured(part).toInt(), 255);
            const double latitude = faker.Latitude();
            ASSERT_TRUE(latitude >= -90 && latitude <= 90);
            const double longitude = faker.Longitude();
            ASSERT_TRUE(longitude >= -180 && longitude <= 180);
            const QString protocol = faker.Protocol();
            ASSERT_TRUE(protocol == QStringLiteral("http") || protocol == QStringLiteral("https"));
            const qsizetype words = faker.Sentence().count(u' ') + 1;
            ASSERT_GE(words, 3);
            ASSERT_LE(words, 10);
            const qsizetype sentences = faker.Paragraph(3).count(QStringLiteral(". ")) + 1;
            ASSERT_GE(sentences, 3);
            ASSERT_LE(sentences, 6);
        }
    }
}

TEST(FakerSweep, TheSameSeedGivesTheSameValue) {
    for (const QString& locale : Faker::Locales()) {
        Faker used(locale);
        for (int seed : {0, 17, -5, 2147483647}) {
            for (const auto& method : Methods()) {
                Faker fresh(locale);
                fresh.Seed(seed);
                used.Seed(seed);
                EXPECT_EQ(method.make(used), method.make(fresh)) << Std(locale) << " " << method.name;
            }
        }
    }
}

TEST(FakerSweep, DifferentSeedsGiveVariedValues) {
    for (const QString& locale : Faker::Locales()) {
        Faker faker(locale);
        for (const auto& method : Methods()) {
            if (QByteArray(method.name) == "FreeEmailDomain" || QByteArray(method.name) == "Protocol" ||
                QByteArray(method.name).startsWith("CountryCode"))
                continue;  // short lists (and en_CA's single country code)
            QSet<QString> seen;
            for (int seed = 0; seed < 40; ++seed) {
                faker.Seed(seed);
                seen.insert(method.make(faker));
            }
            EXPECT_GE(seen.size(), 3) << Std(locale) << " " << method.name;
        }
    }
}

// ---------------------------------------------------------------- values

int Mod97(const QString& iban) {
    const QString rearranged = iban.mid(4) + iban.left(4);
    int remainder = 0;
    for (const QChar c : rearranged) {
        const int value = c.isDigit() ? c.digitValue() : c.unicode() - u'A' + 10;
        remainder = (value < 10 ? remainder * 10 + value : remainder * 100 + value) % 97;
    }
    return remainder;
}

TEST(FakerValues, IbansCarryValidCheckDigitsAndTheirCountrysLength) {
    Faker faker(QStringLiteral("en"));
    const auto data = FakerDetail::Load(QStringLiteral("en"));
    QSet<QString> countries;
    for (int seed = 0; seed < 3000; ++seed) {
        faker.Seed(seed);
        const QString iban = faker.Iban();
        ASSERT_EQ(Mod97(iban), 1) << Std(iban);
        countries.insert(iban.left(2));
        bool lengthMatches = false;
        for (const auto& format : data->ibanFormats)
            lengthMatches = lengthMatches || (format.country == iban.left(2) && format.bban.size() + 4 == iban.size());
        ASSERT_TRUE(lengthMatches) << Std(iban);
    }
    EXPECT_GT(countries.size(), 50);
    EXPECT_TRUE(countries.contains(QStringLiteral("DE")) && countries.contains(QStringLiteral("GB")));
}

TEST(FakerValues, FullNamesHaveNoTitlesAndFollowTheLocalesOrder) {
    Faker en(QStringLiteral("en"));
    Faker ja(QStringLiteral("ja"));
    Faker zh(QStringLiteral("zh_CN"));
    static const QRegularExpression titles(
        QStringLiteral(R"(\b(Mr|Mrs|Ms|Miss|Dr|Jr|Sr|I{2,3}|IV|V|MD|DDS|PhD|DVM)\b)"));
    for (int seed = 0; seed < 500; ++seed) {
        en.Seed(seed);
        const QString name = en.FullName();
        EXPECT_FALSE(titles.match(name).hasMatch()) << Std(name);
        EXPECT_EQ(name.count(u' '), 1) << Std(name);
        ja.Seed(seed);
        const QString japanese = ja.FullName();
        ja.Seed(seed);
        const QString last = ja.LastName();
        EXPECT_TRUE(japanese.startsWith(last + u' ')) << "family name first: " << Std(japanese);
        zh.Seed(seed);
        const QString chinese = zh.FullName();
        zh.Seed(seed);
        EXPECT_TRUE(chinese.startsWith(zh.LastName())) << Std(chinese);
        EXPECT_FALSE(chinese.contains(u' '));
    }
}

TEST(FakerValues, UserNamesAreAsciiInEveryLocale) {
    for (const QString& locale :
         {QStringLiteral("de"), QStringLiteral("pl"), QStringLiteral("ja"), QStringLiteral("zh_CN")}) {
        Faker faker(locale);
        QSet<QString> seen;
        for (int seed = 0; seed < 300; ++seed) {
            faker.Seed(seed);
            const QString user = faker.UserName();
            for (const QChar c : user)
                ASSERT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_')
                    << Std(locale) << ": " << Std(user);
            seen.insert(user);
        }
        EXPECT_GT(seen.size(), 250) << Std(locale);
    }
}

TEST(FakerValues, FoldingKeepsTheLatinLettersOfAName) {
    const struct {
        const char* name;
        const char* folded;
    } cases[] = {
        {"Jürgen", "jurgen"},
        {"Łukasz", "lukasz"},
        {"Søren", "soren"},
        {"Straße", "strasse"},
        {"O'Brien", "obrien"},
        {"Anne-Marie", "annemarie"},
        {"Ærøskøbing", "aeroskobing"},
        {"José María", "josemaria"},
        {"Ｊｏｅ", "joe"},
        {"三郎", ""},
        {"さくら", ""},
        {"Renée2", "renee2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FakerDetail::Fold(QString::fromUtf8(c.name)), QString::fromUtf8(c.folded)) << c.name;
}

TEST(FakerValues, FillResolvesReferencesAndSymbols) {
    Faker faker(QStringLiteral("en"));
    faker.Seed(4);
    const QString filled = faker.Fill(
        QStringLiteral("{{person.firstName}} {{location.city}} #?*! {{number.int({\"min\": 5, \"max\": 5})}}"));
    EXPECT_FALSE(HasOpenMark(filled)) << Std(filled);
    EXPECT_TRUE(filled.endsWith(QStringLiteral(" 5"))) << Std(filled);
    static const QRegularExpression symbols(QStringLiteral(R"( [0-9][A-Z][A-Z0-9][2-9] )"));
    EXPECT_TRUE(symbols.match(filled).hasMatch()) << Std(filled);
    EXPECT_EQ(faker.Fill(QStringLiteral("a{{no.such}}b")), QStringLiteral("ab"));
    EXPECT_EQ(faker.ReplaceSymbols(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(FakerValues, PasswordsAndAccountNumbersTakeTheirLength) {
    Faker faker(QStringLiteral("en"));
    faker.Seed(1);
    EXPECT_EQ(faker.Password(4).size(), 4);
    EXPECT_EQ(faker.Password(16).size(), 16);
    EXPECT_EQ(faker.Password(0).size(), 1);
    EXPECT_EQ(faker.AccountNumber(8).size(), 8);
    EXPECT_EQ(faker.AccountNumber(-3).size(), 1);
}

// ---------------------------------------------------------------- export

bool SameFiles(const QString& committed, const QString& exported, std::string& difference) {
    const QStringList committedFiles = QDir(committed).entryList(QDir::Files, QDir::Name);
    const QStringList exportedFiles = QDir(exported).entryList(QDir::Files, QDir::Name);
    if (committedFiles != exportedFiles) {
        difference =
            "files differ: committed " + Std(committedFiles.join(u' ')) + "; exported " + Std(exportedFiles.join(u' '));
        return false;
    }
    for (const QString& name : committedFiles) {
        QFile a(committed + u'/' + name);
        QFile b(exported + u'/' + name);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) {
            difference = Std(name) + " differs";
            return false;
        }
    }
    return true;
}

TEST(FakerExport, CommittedDataMatchThePinnedPackage) {
    const QString tool = SourceDir() + QStringLiteral("/tools/faker-export");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed, so the export cannot be re-run here.";
    if (!QFile::exists(tool + QStringLiteral("/node_modules/@faker-js/faker/package.json")))
        GTEST_SKIP() << "the pinned package is not installed; run npm ci in tools/faker-export.";
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    QProcess process;
    process.setWorkingDirectory(tool);
    process.start(node, {QStringLiteral("export.mjs"), temporary.path()});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::string difference;
    EXPECT_TRUE(SameFiles(SourceDir() + QStringLiteral("/data/faker"), temporary.path(), difference))
        << difference << ". Re-run the export (node tools/faker-export/export.mjs data/faker) and review the change.";
}

}  // namespace
