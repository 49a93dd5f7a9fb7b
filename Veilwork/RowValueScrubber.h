#pragma once
// Takes row values out of the texts of failures before the user reads them:
// the rows being scrambled are the personal data, and SQL Server, the client
// and the value conversions quote the values they failed on. Names of the
// schema may stay; every other quoted text goes.

#include "Sql/Schema/DatabaseSchema.h"

#include <QSet>
#include <QString>

#include <exception>

namespace Vantrel::Veilwork::RowValueScrubber {

// The names a failure's text may quote: the database's and those of its
// schemas, tables (short and full), columns, indexes, keys, constraints,
// defaults and triggers.
QSet<QString> SchemaNames(const Sql::Schema::DatabaseSchema& schema);

// `text` without the row values it may hold: the values quoted by SQL
// Server's duplicate-key, truncation, conversion and overflow errors and by
// the client's range errors, and every quoted text not in `names`.
QString WithoutRowValues(const QString& text, const QSet<QString>& names);

// The message of a failure as the user may read it, without row values: a
// SQL error's texts one by one without the key values of duplicate-key
// errors, any other text through WithoutRowValues, and a text that quotes a
// value it could not read replaced by a sentence without the value.
QString Reason(const std::exception_ptr& failure, const QSet<QString>& names);

}  // namespace Vantrel::Veilwork::RowValueScrubber
