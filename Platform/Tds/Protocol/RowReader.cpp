#include "Platform/Tds/Protocol/RowReader.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"

#include <optional>

namespace Vantrel::Platform::Tds {

namespace {

// The NBCROW bitmap: bit i set when column i is NULL.
std::vector<uint8_t> ReadNullBitmap(ByteSource& in, size_t columns) {
    std::vector<uint8_t> bitmap((columns + 7) / 8);
    in.Read(bitmap.data(), bitmap.size());
    return bitmap;
}

bool IsNullInBitmap(const std::vector<uint8_t>& bitmap, size_t i) {
    return !bitmap.empty() && (bitmap[i / 8] >> (i % 8)) & 1;
}

FixedLength FillOf(const ColumnMetadata& column) {
    return column.IsNullable() ? FixedLength::MayBeShort : FixedLength::Full;
}

}  // namespace

void ReadRow(ByteSource& in, const std::vector<ColumnMetadata>& columns, RowForm form, bool skip, TextCodecs& codecs,
             std::vector<RowValue>& row) {
    if (columns.empty())
        ThrowProtocol(QStringLiteral("a row of a result without columns"));
    const size_t n = columns.size();
    const std::vector<uint8_t> bitmap = form == RowForm::NullBitmap ? ReadNullBitmap(in, n) : std::vector<uint8_t>();
    if (!skip)
        row.resize(n);
    std::optional<ValueOverflowException> overflow;
    for (size_t i = 0; i < n; ++i) {
        if (IsNullInBitmap(bitmap, i)) {
            if (!skip)
                row[i] = DbNull{};
            continue;
        }
        try {
            if (skip)
                SkipValue(in, columns[i].Type, FillOf(columns[i]));
            else
                ReadValueInto(in, columns[i].Type, codecs, FillOf(columns[i]), row[i]);
        } catch (const TdsProtocolException& e) {
            ThrowProtocolInColumn(e.Detail(), columns[i].Name);
        } catch (const ValueOverflowException& e) {
            // The value's bytes were read; the row goes on.
            row[i] = DbNull{};
            if (!overflow)
                overflow = e;
        }
    }
    if (overflow)
        throw *overflow;
}

}  // namespace Vantrel::Platform::Tds
