#include "Fernlot/RowReader.h"

#include "Fernlot/FillValues.h"
#include "Platform/Types/InvariantText.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Vantrel::Fernlot {

using Platform::RowValue;

RowReader::RowReader(Platform::SharedList<ColumnFill> columns, Rows rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

RowReader::Rows RowReader::Over(const std::vector<std::vector<RowValue>>& rows) {
    return [&rows, next = size_t(0)]() mutable -> std::optional<Row> {
        if (next >= rows.size())
            return std::nullopt;
        return Row(rows[next++]);
    };
}

int RowReader::FieldCount() const { return columns_.Count(); }

const ColumnFill& RowReader::Fill(int i) const {
    if (i < 0 || i >= columns_.Count())
        throw std::out_of_range("There is no column " + std::to_string(i) + " to read.");
    return columns_[size_t(i)];
}

QString RowReader::GetName(int i) const { return Fill(i).Name(); }

int RowReader::GetOrdinal(QStringView name) const {
    for (int i = 0; i < columns_.Count(); ++i)
        if (Platform::InvariantText::CompareIgnoreCase(columns_[size_t(i)].Name(), name) == 0)
            return i;
    throw std::out_of_range(name.toString().toStdString());
}

Platform::RowValueKind RowReader::GetFieldType(int i) const { return FillValues::ClrType(Fill(i).Type); }

QString RowReader::GetDataTypeName(int i) const { return Fill(i).Type.Name; }

bool RowReader::Read() {
    if (closed_) {
        current_.reset();
        return false;
    }
    current_ = rows_();
    return current_.has_value();
}

const RowReader::Row& RowReader::Current() const {
    if (!current_)
        throw std::logic_error("There is no row to read.");
    return *current_;
}

const RowValue& RowReader::Slot(int i) const {
    const Row& row = Current();
    if (i < 0 || size_t(i) >= row.size())
        throw std::out_of_range("There is no value " + std::to_string(i) + " in the row.");
    return row[size_t(i)];
}

RowValue RowReader::GetValue(int i) const {
    const RowValue& value = Slot(i);
    if (std::holds_alternative<std::monostate>(value))
        return Platform::DbNull{};
    return value;
}

int RowReader::GetValues(std::span<RowValue> values) const {
    Current();
    const int n = int(std::min(values.size(), size_t(FieldCount())));
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = GetValue(i);
    return n;
}

bool RowReader::IsDBNull(int i) const { return Platform::IsNullOrAbsent(Slot(i)); }

void RowReader::Close() { closed_ = true; }

}  // namespace Vantrel::Fernlot
