#include "Veilwork/ScrambleRules.h"

#include "Fernlot/Generators.h"
#include "Fernlot/NameRules.h"
#include "Veilwork/PlanTexts.h"

#include <string_view>

namespace Vantrel::Veilwork::ScrambleRules {

using Fernlot::FillFamily;

const QStringList& PersonalGenerators() {
    static const QStringList list{
        QStringLiteral("first-name"), QStringLiteral("last-name"), QStringLiteral("full-name"),
        QStringLiteral("email"),      QStringLiteral("user-name"), QStringLiteral("phone"),
        QStringLiteral("street"),     QStringLiteral("street-2"),  QStringLiteral("postcode"),
        QStringLiteral("ip-address"), QStringLiteral("latitude"),  QStringLiteral("longitude"),
    };
    return list;
}

const QStringList& IdNumberWords() {
    static const QStringList list{
        QStringLiteral("ssn"),
        QStringLiteral("socialsecurity"),
        QStringLiteral("socialinsurance"),
        QStringLiteral("nationalinsurance"),
        QStringLiteral("ninumber"),
        QStringLiteral("nationalid"),
        QStringLiteral("idnumber"),
        QStringLiteral("personalnumber"),
        QStringLiteral("taxid"),
        QStringLiteral("taxnumber"),
        QStringLiteral("taxref"),
        QStringLiteral("passport"),
        QStringLiteral("drivinglicen"),
        QStringLiteral("driverslicen"),
        QStringLiteral("licencenumber"),
        QStringLiteral("licensenumber"),
        QStringLiteral("cardnumber"),
        QStringLiteral("creditcard"),
        QStringLiteral("debitcard"),
        QStringLiteral("cardno"),
        QStringLiteral("iban"),
        QStringLiteral("accountnumber"),
        QStringLiteral("accountno"),
        QStringLiteral("bankaccount"),
        QStringLiteral("sortcode"),
        QStringLiteral("routingnumber"),
        QStringLiteral("nhsnumber"),
        QStringLiteral("medicare"),
        QStringLiteral("healthnumber"),
        QStringLiteral("insurancenumber"),
        QStringLiteral("policynumber"),
    };
    return list;
}

const QStringList& SecretWords() {
    static const QStringList list{
        QStringLiteral("password"), QStringLiteral("passcode"),     QStringLiteral("secret"),
        QStringLiteral("token"),    QStringLiteral("apikey"),       QStringLiteral("cvv"),
        QStringLiteral("cvc"),      QStringLiteral("securitycode"),
    };
    return list;
}

const QStringList& PayWords() {
    static const QStringList list{
        QStringLiteral("salary"), QStringLiteral("wage"),       QStringLiteral("income"),
        QStringLiteral("bonus"),  QStringLiteral("commission"), QStringLiteral("creditlimit"),
    };
    return list;
}

bool Has(QStringView text, const QStringList& words) {
    // Names are short: a plain search beats a general one set up per word.
    const std::u16string_view haystack(text.utf16(), size_t(text.size()));
    for (const QString& word : words)
        if (haystack.find(std::u16string_view(reinterpret_cast<const char16_t*>(word.constData()),
                                              size_t(word.size()))) != std::u16string_view::npos)
            return true;
    return false;
}

ScrambleChoice Choose(const Sql::Schema::TableInfo& table, const Sql::Schema::ColumnInfo& column,
                      const Fernlot::FillType& type, Platform::DateTime now) {
    const Fernlot::NameRules::NormalizedName normalized(column.Name);
    const QStringView c = normalized.View();
    const FillFamily family = type.Family;

    if (family == FillFamily::Text && (Has(c, SecretWords()) || c == QLatin1String("pin")))
        return {ScrambleRule::Mask, std::nullopt,
                QStringLiteral("A secret, from the column's name: every letter and digit changes"), 0};
    if (family == FillFamily::Text && Has(c, IdNumberWords()))
        return {ScrambleRule::Mask, std::nullopt,
                QStringLiteral("An account, card or ID number, from the column's name: all but the last few "
                               "letters and digits change")};
    if ((family == FillFamily::Integer || family == FillFamily::Decimal || family == FillFamily::Float) &&
        Has(c, PayWords()))
        return {ScrambleRule::Noise, std::nullopt,
                QStringLiteral("Pay, from the column's name: moved up or down a little")};

    const QString g = Fernlot::NameRules::Choose(table, column, type, now).Generator;
    if (g == QLatin1String("birth-date") &&
        (family == FillFamily::Date || family == FillFamily::DateTime || family == FillFamily::DateTimeOffset))
        return {ScrambleRule::DateShift, std::nullopt,
                QStringLiteral("A date of birth, from the column's name: moved by up to a year")};
    if (PersonalGenerators().contains(g, Qt::CaseSensitive) && Fernlot::Generators::Fits(g, type)) {
        // The catalogue's own key: every plan of the generator shares it.
        const Fernlot::GeneratorInfo* info = Fernlot::Generators::ByKey().Find(g);
        return {ScrambleRule::Fake, info ? info->Key : g, PlanTexts::AutomaticFake(g)};
    }
    return {ScrambleRule::Keep, std::nullopt, QStringLiteral("Kept: nothing in its name says it is personal")};
}

}  // namespace Vantrel::Veilwork::ScrambleRules
