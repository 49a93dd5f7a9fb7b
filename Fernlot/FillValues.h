#pragma once
// Values for columns: converts any row value into exactly the value a column
// of a given type accepts (right kind, rounded, cut and clamped), and gives the
// canonical key, the display text and the plain text of a value.

#include "Fernlot/FillSeeds.h"
#include "Fernlot/FillType.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::Fernlot::FillValues {

// The value of `value` for a column of `type`; `column` names the column in
// messages only. Absent for an absent or NULL value. Throws FernlotException
// for a column whose type can not take made values and for a value that does
// not read as the column's kind.
Platform::RowValue Convert(const Platform::RowValue& value, const FillType& type, const QString& column);
// The same for a value that is not needed afterwards (a text is cut in place).
Platform::RowValue Convert(Platform::RowValue&& value, const FillType& type, const QString& column);

// The kind of value a column of `type` holds.
Platform::RowValueKind ClrType(const FillType& type);

// The canonical key of a value (never empty for NULL: the one character U+0000).
QString Key(const Platform::RowValue& value);

// The seed mixed with the canonical key of a value: FillSeeds::Mix(seed,
// Key(value)), without building the key (nothing is allocated).
int32_t MixKey(int32_t seed, const Platform::RowValue& value);
// The same from a mixer that holds the seed already (made once for many values).
int32_t MixKey(FillSeeds::Mixer mixer, const Platform::RowValue& value);

// The text shown to people and used by masking; absent for an absent or NULL value.
std::optional<QString> Display(const Platform::RowValue& value);

// The plain text of a value (empty for an absent or NULL value).
QString Text(const Platform::RowValue& value);

// The invariant text of a 64-bit floating number: the shortest form that reads
// back to the same number, in exponent form below 1e-4 and from 1e17 on (or
// beyond its digits when it has more than 17: 1.2345678901234568E+17).
QString DoubleText(double value);
// The same for a 32-bit floating number (exponent form below 1e-4 and from 1e9 on).
QString SingleText(float value);

// The length of a text as a column of `type` counts it: UTF-8 bytes for the
// non-Unicode text types (varchar(n) holds n bytes), UTF-16 units otherwise.
qsizetype TextLength(QStringView text, const FillType& type);

// Cuts a text to at most `limit` of the units TextLength counts, never
// splitting a character; trailing white space is removed when something was cut.
QString CutText(QString text, const FillType& type, qsizetype limit);

}  // namespace Vantrel::Fernlot::FillValues
