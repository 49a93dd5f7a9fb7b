#include "Fernlot/NameRules.h"

#include "Fernlot/Generators.h"
#include "Platform/Types/InvariantText.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace Vantrel::Fernlot::NameRules {

using namespace Qt::StringLiterals;

using Platform::DateTime;
using Platform::Decimal;

namespace {

using Words = std::initializer_list<QStringView>;

template <class WordList>
bool ContainsAny(QStringView text, const WordList& words) {
    return std::any_of(words.begin(), words.end(), [&](const auto& word) { return text.contains(word); });
}

template <class WordList>
bool EndsWithAny(QStringView text, const WordList& words) {
    return std::any_of(words.begin(), words.end(), [&](const auto& word) { return text.endsWith(word); });
}

bool Contains(QStringView text, Words words) { return ContainsAny(text, words); }
bool Ends(QStringView text, Words words) { return EndsWithAny(text, words); }

bool Is(QStringView text, Words words) {
    for (QStringView word : words)
        if (text == word)
            return true;
    return false;
}

GeneratorChoice Choice(const QString& key, const QString& why) { return {key, ValueRule{}, why}; }

GeneratorChoice TableRules(QStringView t) {
    if (Has(t, PeopleWords()))
        return Choice(QStringLiteral("full-name"),
                      QStringLiteral("A person's name, from the column's and the table's names"));
    if (Has(t, CompanyWords()))
        return Choice(QStringLiteral("company"), QStringLiteral("A company, from the column's and the table's names"));
    if (Has(t, ProductWords()))
        return Choice(QStringLiteral("product"), QStringLiteral("A product, from the column's and the table's names"));
    if (Contains(t, {u"city", u"cities", u"town"}))
        return Choice(QStringLiteral("city"), QStringLiteral("A city, from the column's and the table's names"));
    if (Contains(t, {u"country", u"countries"}))
        return Choice(QStringLiteral("country"), QStringLiteral("A country, from the column's and the table's names"));
    if (Contains(t, {u"department"}))
        return Choice(QStringLiteral("department"),
                      QStringLiteral("A department, from the column's and the table's names"));
    return Choice(QStringLiteral("words"), QStringLiteral("A few words, from the column's name"));
}

GeneratorChoice TextRules(QStringView c, QStringView t, std::optional<int32_t> length) {
    const auto from = [](const char* key) { return FromName(QString::fromLatin1(key)); };
    const bool shortLength = length && *length <= 3;

    if (Contains(c, {u"email"}) || c == u"mail")
        return from("email");
    if (Contains(c, {u"firstname", u"forename", u"givenname", u"middlename"}) || c == u"first")
        return from("first-name");
    if (Contains(c, {u"lastname", u"surname", u"familyname"}) || c == u"last")
        return from("last-name");
    if (Contains(c, {u"fullname", u"contactname", u"displayname", u"personname", u"customername", u"employeename"}))
        return from("full-name");
    if (Contains(c, {u"username", u"loginname"}) || c == u"login")
        return from("user-name");
    if (Contains(c, {u"password"}))
        return from("password");
    if (Contains(c, {u"phone", u"mobile", u"fax"}))
        return from("phone");
    if (Contains(c, {u"postcode", u"postalcode", u"zip"}))
        return from("postcode");
    if (Contains(c, {u"countrycode"}) || Is(c, {u"iso", u"iso2", u"iso3"}))
        return from("country-code");
    if (Contains(c, {u"country"}) && shortLength)
        return from("country-code");
    if (Contains(c, {u"currency"}))
        return from("currency-code");
    if (c.endsWith(u"code") || Contains(c, {u"sku", u"reference"}) || c == u"ref")
        return from("code");
    if (Contains(c, {u"jobtitle", u"position", u"occupation"}))
        return from("job-title");
    if (c == u"title" && Has(t, PeopleWords()))
        return from("job-title");
    if (Contains(c, {u"gender"}) || c == u"sex") {
        if (length == 1)
            return List({QStringLiteral("F"), QStringLiteral("M")}, QStringLiteral("F or M, from the column's name"));
        return from("gender");
    }
    if (Contains(c,
                 {u"company", u"organisation", u"organization", u"employer", u"supplier", u"vendor", u"manufacturer"}))
        return from("company");
    if (Contains(c, {u"department"}))
        return from("department");
    if (Contains(c, {u"product"}) || Is(c, {u"item", u"itemname"}))
        return from("product");
    if (Contains(c, {u"address2", u"addressline2", u"line2", u"suite", u"apartment"}))
        return from("street-2");
    if (Contains(c, {u"street", u"address", u"line1"}))
        return from("street");
    if (Contains(c, {u"city", u"town"}))
        return from("city");
    if (Contains(c, {u"country", u"nation"}))
        return from("country");
    if (Ends(c, {u"county", u"state", u"province", u"region"}))
        return from("state");
    if (Contains(c, {u"url", u"website", u"homepage"}))
        return from("url");
    if (Contains(c, {u"domain"}))
        return from("domain");
    if (Contains(c, {u"ipaddress"}) || c == u"ip")
        return from("ip-address");
    if (Contains(c, {u"iban"}))
        return from("iban");
    if (Contains(c, {u"accountnumber", u"accountno"}))
        return from("account-number");
    if (Contains(c, {u"colour", u"color"}))
        return from("colour");
    if (Has(c, LongTextWords()))
        return from(length && *length < 200 ? "sentence" : "paragraph");
    if (c.endsWith(u"name"))  // "name" itself included
        return TableRules(t);
    if (c.endsWith(u"title"))
        return from("words");
    if (shortLength)
        return Choice(QStringLiteral("code"), QStringLiteral("A code, from the column's length"));
    return Choice(QStringLiteral("text"), QStringLiteral("Text, from the column's type"));
}

GeneratorChoice NumberRules(QStringView c, const FillType& type, const DateTime& now) {
    const bool integer = type.Family == FillFamily::Integer;
    const QString decimalOrInteger = integer ? QStringLiteral("integer") : QStringLiteral("decimal");
    const QString amountOrInteger = integer ? QStringLiteral("integer") : QStringLiteral("amount");
    const QString integerKey = QStringLiteral("integer");

    if (Contains(c, {u"latitude"}) || c == u"lat")
        return FromName(QStringLiteral("latitude"));
    if (Contains(c, {u"longitude"}) || Is(c, {u"lng", u"lon", u"long"}))
        return FromName(QStringLiteral("longitude"));
    if (Contains(c, {u"discount"}))
        return Range(decimalOrInteger, 0, 50, QStringLiteral("A discount, from the column's name"));
    if (Contains(c, {u"percent", u"percentage"}) || c.endsWith(u"pct"))
        return Range(decimalOrInteger, 0, 100, QStringLiteral("A percentage, from the column's name"));
    if (Has(c, MoneyWords()))
        return Range(amountOrInteger, 1, 1000, QStringLiteral("An amount of money, from the column's name"));
    if (Contains(c, {u"quantity", u"qty"}) || c.endsWith(u"count"))
        return Range(integerKey, 1, 100, QStringLiteral("A quantity, from the column's name"));
    if (c == u"age" || (c.endsWith(u"age") && !Contains(c, {u"page", u"usage", u"image", u"message", u"mileage",
                                                            u"percentage", u"storage", u"voltage"})))
        return Range(integerKey, 18, 90, QStringLiteral("An age, from the column's name"));
    if (c.endsWith(u"year"))
        return Range(integerKey, 1950, now.Year(), QStringLiteral("A year, from the column's name"));
    if (Contains(c, {u"rating", u"stars"}))
        return Range(integerKey, 1, 5, QStringLiteral("A rating, from the column's name"));
    if (Contains(c, {u"score"}))
        return Range(integerKey, 0, 100, QStringLiteral("A score, from the column's name"));
    if (!integer)
        return Range(QStringLiteral("decimal"), 0, Decimal::Min(type.MaxValue(), Decimal(1000)),
                     QStringLiteral("A number, from the column's type"));

    const QString& name = type.Name;
    const int top = name == u"tinyint" ? 255 : name == u"smallint" ? 1000 : name == u"int" ? 100000 : 1000000;
    return Range(integerKey, name == u"tinyint" ? 0 : 1, top, QStringLiteral("A whole number, from the column's type"));
}

// The same month, day and time of day `years` later (or earlier); 29 February
// becomes 28 February in a year that is not a leap year. A year outside
// 1..9999 gives the first or last representable moment.
DateTime AddYears(const DateTime& value, int years) {
    const int year = value.Year() + years;
    if (year > 9999)
        return DateTime::MaxValue;
    if (year < 1)
        return DateTime::MinValue;
    const int day = std::min(value.Day(), DateTime::DaysInMonth(year, value.Month()));
    return DateTime(year, value.Month(), day).Add(value.TimeOfDay());
}

DateTime ClampDate(const DateTime& value, const FillType& type) {
    const DateTime min = type.MinDate();
    const DateTime max = type.MaxDate();
    return value < min ? min : value > max ? max : value;
}

GeneratorChoice DateRules(QStringView c, const FillType& type, const DateTime& now) {
    if (Contains(c, {u"birth"}) || Is(c, {u"dob", u"birthday"}))
        return FromName(QStringLiteral("birth-date"));

    GeneratorChoice choice;
    choice.Generator = type.Family == FillFamily::Date ? QStringLiteral("date") : QStringLiteral("date-time");
    DateTime from, to;
    if (Has(c, FutureDateWords())) {
        from = now;
        to = AddYears(now, 2);
        choice.Why = QStringLiteral("A date in the next two years, from the column's name");
    } else {
        from = AddYears(now, -5);
        to = now;
        choice.Why = QStringLiteral("A date in the last five years, from the column's type");
    }
    choice.Rule.From = ClampDate(from, type);
    choice.Rule.To = ClampDate(to, type);
    return choice;
}

}  // namespace

const QStringList& PeopleWords() {
    static const QStringList words = {
        u"customer"_s, u"client"_s,    u"person"_s,    u"people"_s,    u"employee"_s, u"staff"_s,
        u"user"_s,     u"member"_s,    u"contact"_s,   u"student"_s,   u"teacher"_s,  u"author"_s,
        u"patient"_s,  u"doctor"_s,    u"driver"_s,    u"agent"_s,     u"owner"_s,    u"guest"_s,
        u"player"_s,   u"volunteer"_s, u"applicant"_s, u"candidate"_s,
    };
    return words;
}

const QStringList& CompanyWords() {
    static const QStringList words = {
        u"company"_s,      u"companies"_s, u"supplier"_s, u"vendor"_s, u"manufacturer"_s, u"organisation"_s,
        u"organization"_s, u"partner"_s,   u"business"_s, u"firm"_s,   u"bank"_s,         u"brand"_s,
        u"publisher"_s,    u"carrier"_s,   u"shipper"_s,  u"agency"_s, u"store"_s,        u"shop"_s,
    };
    return words;
}

const QStringList& ProductWords() {
    static const QStringList words = {
        u"product"_s, u"item"_s, u"article"_s, u"goods"_s, u"sku"_s, u"inventory"_s, u"stock"_s,
    };
    return words;
}

const QStringList& LongTextWords() {
    static const QStringList words = {
        u"description"_s, u"notes"_s, u"note"_s,    u"comment"_s, u"remark"_s, u"detail"_s,       u"summary"_s,
        u"bio"_s,         u"body"_s,  u"message"_s, u"content"_s, u"text"_s,   u"instructions"_s, u"reason"_s,
    };
    return words;
}

const QStringList& MoneyWords() {
    static const QStringList words = {
        u"price"_s,  u"cost"_s, u"amount"_s,  u"total"_s,  u"balance"_s, u"salary"_s,   u"wage"_s,   u"fee"_s,
        u"charge"_s, u"tax"_s,  u"revenue"_s, u"income"_s, u"payment"_s, u"subtotal"_s, u"budget"_s, u"value"_s,
    };
    return words;
}

const QStringList& FutureDateWords() {
    static const QStringList words = {
        u"expir"_s,   u"due"_s,     u"until"_s,   u"renew"_s,  u"deadline"_s,
        u"validto"_s, u"enddate"_s, u"endtime"_s, u"endson"_s, u"endon"_s,
    };
    return words;
}

GeneratorChoice Choose(const Sql::Schema::TableInfo& table, const Sql::Schema::ColumnInfo& column, const FillType& type,
                       const DateTime& now) {
    const NormalizedName name(column.Name);
    const QStringView c = name.View();
    switch (type.Family) {
    case FillFamily::Integer:
    case FillFamily::Decimal:
    case FillFamily::Float: return NumberRules(c, type, now);
    case FillFamily::Bit:
        return Choice(QStringLiteral("boolean"), QStringLiteral("True or false, from the column's type"));
    case FillFamily::Text:
    case FillFamily::Xml:
    case FillFamily::Variant: return TextRules(c, NormalizedName(table.Name).View(), type.Length);
    case FillFamily::Date:
    case FillFamily::DateTime:
    case FillFamily::DateTimeOffset: return DateRules(c, type, now);
    case FillFamily::Time:
        return Choice(QStringLiteral("time"), QStringLiteral("A time of day, from the column's type"));
    case FillFamily::Guid: return Choice(QStringLiteral("guid"), QStringLiteral("A GUID, from the column's type"));
    default: return Choice(QStringLiteral("bytes"), QStringLiteral("Bytes, from the column's type"));
    }
}

qsizetype Normalize(QStringView name, char16_t* out) {
    // Letters and decimal digits are kept (a lone surrogate is neither).
    const auto kept = [](char32_t code) {
        if (code < 0x80)
            return (code >= U'a' && code <= U'z') || (code >= U'A' && code <= U'Z') || (code >= U'0' && code <= U'9');
        return QChar::isLetter(code) || QChar::category(code) == QChar::Number_DecimalDigit;
    };
    qsizetype length = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar ch = name[i];
        if (ch.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(ch, name[i + 1]);
            if (kept(code)) {
                const char32_t lower = Platform::InvariantText::LowerOf(code);
                out[length++] = QChar::highSurrogate(lower);
                out[length++] = QChar::lowSurrogate(lower);
            }
            ++i;
        } else if (kept(ch.unicode())) {
            out[length++] = char16_t(Platform::InvariantText::LowerOf(ch.unicode()));
        }
    }
    return length;
}

QString Normalize(QStringView name) {
    QString kept(name.size(), Qt::Uninitialized);
    kept.resize(Normalize(name, reinterpret_cast<char16_t*>(kept.data())));
    return kept;
}

NormalizedName::NormalizedName(QStringView name) {
    if (name.size() > Capacity)
        long_ = Normalize(name);
    else
        length_ = Normalize(name, units_);
}

bool Has(QStringView text, const QStringList& words) { return ContainsAny(text, words); }

bool EndsWith(QStringView text, const QStringList& words) { return EndsWithAny(text, words); }

GeneratorChoice FromName(const QString& key) {
    const GeneratorInfo* info = Generators::ByKey().Find(key);
    const QString label = info ? info->Label : key;
    return Choice(key, label + QStringLiteral(", from the column's name"));
}

GeneratorChoice Range(const QString& key, const Decimal& min, const Decimal& max, const QString& why) {
    GeneratorChoice choice = Choice(key, why);
    choice.Rule.Min = min;
    choice.Rule.Max = max;
    return choice;
}

GeneratorChoice List(const QStringList& values, const QString& why) {
    GeneratorChoice choice = Choice(QStringLiteral("list"), why);
    choice.Rule.Values = Platform::SharedList<QString>(std::vector<QString>(values.begin(), values.end()));
    return choice;
}

}  // namespace Vantrel::Fernlot::NameRules
