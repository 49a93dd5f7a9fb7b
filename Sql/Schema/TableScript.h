#pragma once
// Quoting of SQL Server names for the statements the system writes.

#include <QString>
#include <QStringView>

namespace Vantrel::Sql::Schema::TableScript {

// "[" + name with every "]" doubled + "]"; a null name quotes like the empty one ("[]").
QString Quote(QStringView name);

// Quote(schema) + "." + Quote(name), for example [dbo].[Order Details].
QString QuoteName(QStringView schema, QStringView name);

}  // namespace Vantrel::Sql::Schema::TableScript
