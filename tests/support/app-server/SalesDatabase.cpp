#include "tests/support/app-server/SalesDatabase.h"

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/Guid.h"

#include <array>

namespace Vantrel::Testing::Scramble::Sales {

namespace {

using Platform::DateTime;
using Platform::DbNull;
using Platform::Decimal;

const RowValue Null = DbNull{};

constexpr std::array FirstNames{u"Ana",   u"Ben",   u"Chloé", u"Dmitri", u"Emma", u"Farid", u"Grace",
                                u"Hugo",  u"Ines",  u"Jonas", u"Kenji",  u"Lena", u"Mateo", u"Nora",
                                u"Oskar", u"Priya", u"Quinn", u"Rosa",   u"Sven", u"Tariq"};
constexpr std::array LastNames{u"Almeida", u"Brown",   u"Castillo", u"Dubois",   u"Eriksen", u"Fischer", u"García",
                               u"Haddad",  u"Ivanova", u"Jensen",   u"Kowalski", u"Larsen",  u"Moreau",  u"Nakamura",
                               u"O'Brien", u"Petrov",  u"Quist",    u"Rossi",    u"Schmidt", u"Tanaka"};
constexpr std::array Cities{u"Lisbon", u"Leeds", u"Lyon", u"Hamburg", u"Oslo", u"Turin", u"Kraków", u"Osaka"};
constexpr std::array Streets{u"Harbour Road",  u"Mill Lane",   u"Station Street", u"Church Walk",
                             u"King's Parade", u"Rua Augusta", u"Lange Straße",   u"Via Roma"};
constexpr std::array Statuses{u"new", u"paid", u"shipped", u"returned"};

template <size_t N>
QString Pick(const std::array<const char16_t*, N>& list, int i) {
    return QString::fromUtf16(list[size_t(i) % N]);
}

QString Postcode(int i) { return QStringLiteral("LS%1 %2AB").arg(1 + i % 28).arg(i % 10); }
QString Phone(int i) { return QStringLiteral("+44 113 496 %1").arg(i % 10000, 4, 10, QLatin1Char('0')); }
DateTime Day(int year, int dayOfYear) { return DateTime(year, 1, 1).AddDays(dayOfYear); }

ColumnSpec Key(const QString& name) { return {name, QStringLiteral("int"), false, true}; }

}  // namespace

TableSpec Customer() {
    TableSpec t{QStringLiteral("dbo.Customer"),
                {Key(QStringLiteral("Id")),
                 {QStringLiteral("FirstName"), QStringLiteral("nvarchar(50)"), false},
                 {QStringLiteral("LastName"), QStringLiteral("nvarchar(50)"), false},
                 {QStringLiteral("Email"), QStringLiteral("nvarchar(200)"), true, false, std::nullopt,
                  QStringLiteral("Primary contact address.")},
                 {QStringLiteral("Phone"), QStringLiteral("varchar(30)")},
                 {QStringLiteral("BirthDate"), QStringLiteral("date")},
                 {QStringLiteral("City"), QStringLiteral("nvarchar(100)")},
                 {QStringLiteral("CreatedAt"), QStringLiteral("datetime2(3)"), false}},
                {QStringLiteral("Id")},
                {}};
    t.Description = QStringLiteral("People who buy from us.");
    for (int i = 1; i <= 500; ++i) {
        const QString first = Pick(FirstNames, i);
        const QString last = Pick(LastNames, i * 7 + i / 20);
        t.Rows.push_back(
            {int32_t(i), first, last,
             i % 50 == 0
                 ? Null
                 : RowValue(
                       QStringLiteral("%1.%2%3@example.com").arg(first.toLower(), last.toLower().remove(u'\'')).arg(i)),
             i % 7 == 0 ? Null : RowValue(Phone(i)), i % 11 == 0 ? Null : RowValue(Day(1950, i * 37)),
             Pick(Cities, i * 3), DateTime(2023, 1, 1).AddSeconds(i * 5 * 3600.0)});
    }
    return t;
}

TableSpec ImportLog() {
    TableSpec t{QStringLiteral("dbo.ImportLog"),
                {{QStringLiteral("LoggedAt"), QStringLiteral("datetime2(3)"), false},
                 {QStringLiteral("Source"), QStringLiteral("varchar(50)"), false},
                 {QStringLiteral("Message"), QStringLiteral("nvarchar(400)")}},
                {},
                {}};
    t.Description = QStringLiteral("What the nightly import did.");
    for (int i = 1; i <= 12; ++i)
        t.Rows.push_back({DateTime(2024, 2, i, 2, 0, 0), QStringLiteral("orders.csv"),
                          QStringLiteral("Imported %1 orders.").arg(20 + i)});
    return t;
}

TableSpec Orders() {
    TableSpec t{QStringLiteral("dbo.Orders"),
                {Key(QStringLiteral("Id")),
                 {QStringLiteral("CustomerId"), QStringLiteral("int"), false},
                 {QStringLiteral("OrderDate"), QStringLiteral("date"), false},
                 {QStringLiteral("Amount"), QStringLiteral("decimal(12,2)"), false},
                 {QStringLiteral("ShipStreet"), QStringLiteral("nvarchar(200)")},
                 {QStringLiteral("ShipPostcode"), QStringLiteral("varchar(20)")},
                 {QStringLiteral("Status"), QStringLiteral("varchar(10)"), false}},
                {QStringLiteral("Id")},
                {},
                {},
                {{QStringLiteral("FK_Orders_Customer"),
                  {QStringLiteral("CustomerId")},
                  QStringLiteral("dbo.Customer"),
                  {QStringLiteral("Id")}}}};
    for (int i = 1; i <= 304; ++i)
        t.Rows.push_back({int32_t(i), int32_t(1 + (i * 13) % 500), Day(2024, i),
                          Decimal::FromParts(false, uint32_t(1999 + i * 347 % 50000), 0, 0, 2),
                          i % 9 == 0 ? Null : RowValue(QStringLiteral("%1 %2").arg(i % 120 + 1).arg(Pick(Streets, i))),
                          i % 9 == 0 ? Null : RowValue(Postcode(i)), Pick(Statuses, i)});
    return t;
}

TableSpec Person() {
    TableSpec t{QStringLiteral("dbo.Person"),
                {Key(QStringLiteral("Id")),
                 {QStringLiteral("FullName"), QStringLiteral("nvarchar(100)"), false},
                 {QStringLiteral("Email"), QStringLiteral("nvarchar(200)")},
                 {QStringLiteral("Phone"), QStringLiteral("varchar(30)")},
                 {QStringLiteral("Street"), QStringLiteral("nvarchar(200)")},
                 {QStringLiteral("Postcode"), QStringLiteral("varchar(20)")},
                 {QStringLiteral("Notes"), QStringLiteral("nvarchar(400)")}},
                {QStringLiteral("Id")},
                {}};
    t.Description = QStringLiteral("Contacts met at trade fairs.");
    for (int i = 1; i <= 400; ++i) {
        const QString first = Pick(FirstNames, i * 3);
        const QString last = Pick(LastNames, i * 11 + i / 20);
        t.Rows.push_back({int32_t(i), first + u' ' + last,
                          QStringLiteral("%1%2@example.org").arg(first.left(1).toLower(), last.toLower().remove(u'\'')),
                          i % 5 == 0 ? Null : RowValue(Phone(5000 + i)),
                          QStringLiteral("%1 %2").arg(i % 80 + 2).arg(Pick(Streets, i * 5)), Postcode(i * 3),
                          i % 4 == 0 ? RowValue(QStringLiteral("Met at the %1 fair.").arg(Pick(Cities, i))) : Null});
    }
    return t;
}

TableSpec SessionCache() {
    TableSpec t{QStringLiteral("dbo.SessionCache"),
                {{QStringLiteral("SessionId"), QStringLiteral("uniqueidentifier"), false},
                 {QStringLiteral("UserName"), QStringLiteral("nvarchar(50)"), false},
                 {QStringLiteral("ExpiresAt"), QStringLiteral("datetime2(3)"), false}},
                {QStringLiteral("SessionId")},
                {}};
    t.MemoryOptimized = true;
    for (int i = 1; i <= 3; ++i)
        t.Rows.push_back({Platform::Guid::Parse(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964f%1").arg(i)),
                          QStringLiteral("user%1").arg(i), DateTime(2026, 1, 1, 12, i, 0)});
    return t;
}

DatabaseSpec Database() {
    return DatabaseSpec{QStringLiteral("Sales"),
                        {Customer(), ImportLog(), Orders(), Person(), SessionCache()},
                        QStringLiteral("The shop's sales, a copy for tests.")};
}

DatabaseSpec Inventory() {
    TableSpec product{QStringLiteral("dbo.Product"),
                      {Key(QStringLiteral("Id")),
                       {QStringLiteral("Code"), QStringLiteral("char(8)"), false},
                       {QStringLiteral("Name"), QStringLiteral("nvarchar(200)"), false},
                       {QStringLiteral("Price"), QStringLiteral("money"), false}},
                      {QStringLiteral("Id")},
                      {}};
    for (int i = 1; i <= 25; ++i)
        product.Rows.push_back({int32_t(i), QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Part %1").arg(i),
                                Decimal::FromParts(false, uint32_t(i * 12500), 0, 0, 4)});
    return DatabaseSpec{QStringLiteral("Inventory"), {product}, std::nullopt};
}

DatabaseSpec Reporting() { return DatabaseSpec{QStringLiteral("Reporting"), {}, std::nullopt}; }

std::vector<DatabaseSpec> Databases() { return {Database(), Inventory(), Reporting()}; }

Veilwork::ScrambleOptions Ticking(const QStringList& tables) {
    Veilwork::NameMap<std::optional<Veilwork::TableScramble>>::Map ticked;
    for (const QString& table : tables)
        ticked.emplace(table, std::nullopt);
    Veilwork::ScrambleOptions options;
    options.Tables = Veilwork::NameMap<std::optional<Veilwork::TableScramble>>(std::move(ticked));
    options.Seed = 1234;
    return options;
}

Veilwork::ScrambleOptions Options(bool tickLeftOut) {
    QStringList tables{QStringLiteral("dbo.Customer"), QStringLiteral("dbo.Orders")};
    if (tickLeftOut)
        tables << QStringLiteral("dbo.SessionCache");
    return Ticking(tables);
}

Veilwork::ScrambleOptions Personal() {
    return Ticking({QStringLiteral("dbo.Customer"), QStringLiteral("dbo.Orders"), QStringLiteral("dbo.Person")});
}

}  // namespace Vantrel::Testing::Scramble::Sales
