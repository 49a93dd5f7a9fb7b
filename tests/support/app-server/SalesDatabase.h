#pragma once
// The databases of the application's main road, for the application's
// server (AppServer.h): "Sales", a small shop with 1,204 rows of personal
// data in three tables, beside "Inventory" (no personal data) and
// "Reporting" (no tables).
//
// Sales holds, read as the planner sees it (`now` any date in 2026):
//   dbo.Customer      500 rows  FirstName, LastName, Email, Phone: Fake; BirthDate: Date shift;
//                               Id (identity key), City, CreatedAt kept      -> 5 columns change
//   dbo.ImportLog      12 rows  no primary key, nothing personal: never suggested
//   dbo.Orders        304 rows  ShipStreet, ShipPostcode: Fake; Id, CustomerId (a foreign key
//                               to dbo.Customer), OrderDate, Amount, Status kept -> 2
//   dbo.Person        400 rows  FullName, Email, Phone, Street, Postcode: Fake; Id, Notes kept -> 5
//   dbo.SessionCache    3 rows  memory-optimized: left out when ticked
// Options() ticks dbo.Customer, dbo.Orders and dbo.SessionCache, so the plan
// reads "2 tables, 7 columns change, 1 left out." and suggests dbo.Person
// ("dbo.Person is not ticked, and it looks personal."); ticking it gives
// "3 tables, 12 columns change, 1 left out.", and a scramble changes 1,204
// rows in 3 tables. Options(false) leaves dbo.SessionCache unticked: "2
// tables, 7 columns change." and then "3 tables, 12 columns change.".

#include "Veilwork/ScrambleOptions.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/TableSpec.h"

#include <QStringList>

#include <vector>

namespace Vantrel::Testing::Scramble::Sales {

TableSpec Customer();
TableSpec ImportLog();
TableSpec Orders();
TableSpec Person();
TableSpec SessionCache();

// "Sales" with the five tables above.
DatabaseSpec Database();
// "Inventory": dbo.Product (25 rows: Id, Code, Name, Price), nothing personal.
DatabaseSpec Inventory();
// "Reporting": no tables.
DatabaseSpec Reporting();
// Sales, Inventory and Reporting: a server that lists three databases.
std::vector<DatabaseSpec> Databases();

// The tables ticked (full names), without column choices; seed 1234, locale "en".
Veilwork::ScrambleOptions Ticking(const QStringList& tables);
// Ticks dbo.Customer and dbo.Orders, and dbo.SessionCache with `tickLeftOut`.
Veilwork::ScrambleOptions Options(bool tickLeftOut = true);
// Ticks the three personal tables: what the plan holds once the suggestion
// is taken (without the left-out table).
Veilwork::ScrambleOptions Personal();

// The rows of the three personal tables together.
inline constexpr int PersonalRows = 1204;

}  // namespace Vantrel::Testing::Scramble::Sales
