#pragma once
// Picks a generator from the catalogue for one column, from the column's name,
// the table's name and the column's type, and says why in a short phrase for
// the user. Names are matched after normalisation (letters and digits only,
// lower-cased) by substring, suffix and whole-name tests; the first rule that
// matches wins.

#include "Fernlot/FillType.h"
#include "Fernlot/GeneratorChoice.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/TableInfo.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Vantrel::Fernlot::NameRules {

// Word lists matched against normalised names; every entry is lower-case.
const QStringList& PeopleWords();      // customer, client, person, ... (22)
const QStringList& CompanyWords();     // company, supplier, vendor, ... (18)
const QStringList& ProductWords();     // product, item, article, ... (7)
const QStringList& LongTextWords();    // description, notes, comment, ... (14)
const QStringList& MoneyWords();       // price, cost, amount, ... (16)
const QStringList& FutureDateWords();  // expir, due, until, ... (10)

// The generator for a column: its table (the name without the schema is
// used), the column (its name), the column's parsed type and the caller's
// current date and time. Never fails.
GeneratorChoice Choose(const Sql::Schema::TableInfo& table, const Sql::Schema::ColumnInfo& column, const FillType& type,
                       const Platform::DateTime& now);

// The name reduced to its letters and digits, lower-cased with invariant
// rules ("Customer_E-Mail" becomes "customeremail").
QString Normalize(QStringView name);
// The same written into `out`, which holds at least name.size() units (the
// result is never longer than the name); returns the result's length.
qsizetype Normalize(QStringView name, char16_t* out);

// Normalize(name) kept on the stack for the usual short names.
class NormalizedName {
public:
    explicit NormalizedName(QStringView name);
    QStringView View() const { return long_.isNull() ? QStringView(units_, length_) : QStringView(long_); }

private:
    static constexpr qsizetype Capacity = 128;
    char16_t units_[Capacity];
    qsizetype length_ = 0;
    QString long_;
};

// Whether the text contains any of the words (ordinal, case-sensitive).
bool Has(QStringView text, const QStringList& words);
// Whether the text ends with any of the words (ordinal, case-sensitive).
bool EndsWith(QStringView text, const QStringList& words);

// The generator `key` with default settings, explained by its catalogue label
// followed by ", from the column's name".
GeneratorChoice FromName(const QString& key);
// The generator `key` with a number range.
GeneratorChoice Range(const QString& key, const Platform::Decimal& min, const Platform::Decimal& max,
                      const QString& why);
// The generator "list" with a fixed list of values.
GeneratorChoice List(const QStringList& values, const QString& why);

}  // namespace Vantrel::Fernlot::NameRules
