#pragma once
// Reads the rows of one planned table in batches, in primary-key order, by
// keyset paging: each batch starts after the key values of the previous
// batch's last row (no OFFSET, no row numbers). A row holds the key values
// first, then the values of the requested columns; a database NULL is an
// absent value (std::monostate).
//
// The start key travels as typed parameters @k0, @k1, ... whose types are
// the key columns' own (length, precision and scale parsed from the column's
// system type, and the column's collation), so the server compares in the
// column's type and text keys reach it in the code page they were read in.

#include "Fernlot/FillType.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/RowValue.h"
#include "Sql/Schema/ColumnInfo.h"
#include "Veilwork/ScramblePlan.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Veilwork {

// One row as read: the key values in key order, then one value per requested column.
using ScrambleRow = std::vector<Platform::RowValue>;
// Rows in reading order.
using ScrambleBatch = std::vector<ScrambleRow>;

namespace ScrambleReader {

// At most `rows` rows of the table that come after the key `after` (from the
// start when absent), in key order. `transaction` may be null (a preview reads
// outside any transaction). No command time-out. Failures reach the caller
// unchanged.
ScrambleBatch Read(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction* transaction,
                   const TablePlan& table, const std::vector<ColumnPlan>& columns,
                   const std::optional<ScrambleRow>& after, int32_t rows, std::stop_token stop);

// The SELECT statement; `after` says whether a start key is given. A table
// without key columns is read without WHERE and ORDER BY.
QString Query(const TablePlan& table, const std::vector<ColumnPlan>& columns, bool after);

// The condition that a row comes after the start key:
//   ([A] > @k0) OR ([A] = @k0 AND [B] > @k1) ...
QString Following(const std::vector<Sql::Schema::ColumnInfo>& keyColumns);

// The start key's value number i: "@k" + i.
QString Value(int i);

// The table's columns named by the plan's key, in key order, found by name
// ignoring case (std::out_of_range for a name the table lacks).
std::vector<Sql::Schema::ColumnInfo> KeyColumns(const TablePlan& table);

// The parsed system type of a column: its base type (behind an alias type)
// when it has one, else its type.
Fernlot::FillType SystemType(const Sql::Schema::ColumnInfo& column);

// The parameter "@k" + i carrying `value` with the exact type of the key
// column (VeilworkException for a type that cannot be paged on, or a char or
// varchar column whose collation is not known here).
Platform::Tds::SqlParameter KeyParameter(const Sql::Schema::ColumnInfo& column, int i, const Platform::RowValue& value);

// Whether the key of `next` may come after the key of `last` (both rows hold
// `keyCount` key values first). False when the keys are equal, or when a
// component whose order is known here (numbers, dates, times, GUIDs) decides
// that `next` comes first; texts and bytes are judged only by equality, as
// their order is the column's collation's.
bool MayFollow(const ScrambleRow& last, const ScrambleRow& next, int keyCount);

}  // namespace ScrambleReader

}  // namespace Vantrel::Veilwork
