#pragma once
// Sample tables for tests of clients of the peer and for fuzz seeds.

#include "tests/support/tds-peer/TdsPeer.h"

#include <vector>

namespace Vantrel::Testing::TdsPeer {

// A column of every type the peer knows, in a fixed order (tinyint first,
// sql_variant 29th, rowversion 30th, the (max) types last), with a row of
// the types' largest or smallest values and a row of NULLs (the two
// non-nullable columns, int and rowversion, hold a value there).
struct EveryTypeSample {
    std::vector<Column> Columns;
    std::vector<RowValue> Limits;
    std::vector<RowValue> Nulls;
};
EveryTypeSample EveryType();

// sql_variant columns holding text in each text type, one row: varchar in
// code pages 1252 and 932, char, nvarchar and nchar.
ResultSet TextVariants();

}  // namespace Vantrel::Testing::TdsPeer
