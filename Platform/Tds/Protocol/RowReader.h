#pragma once
// The values of a ROW or NBCROW token, read against their columns.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/TypeInfo.h"

#include <vector>

namespace Vantrel::Platform::Tds {

enum class RowForm { Plain, NullBitmap };

// Reads one row into `row` (one value a column). A value that breaks its
// column's metadata is a TdsProtocolException naming the column. A value this
// program cannot hold becomes NULL, and the first such failure is thrown as
// ValueOverflowException once the whole row is read. With `skip` the values
// are passed over (their lengths still checked) and `row` is left as it is.
void ReadRow(ByteSource& in, const std::vector<ColumnMetadata>& columns, RowForm form, bool skip, TextCodecs& codecs,
             std::vector<RowValue>& row);

}  // namespace Vantrel::Platform::Tds
