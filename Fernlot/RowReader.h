#pragma once
// An in-memory, forward-only reader of made rows for bulk copy: it describes
// its columns from a list of column fills and hands over the rows of a
// sequence produced elsewhere, one at a time, as the copy asks for them. It
// keeps nothing but the current row and never copies the sequence.

#include "Fernlot/ColumnFill.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Types/RowValue.h"
#include "Platform/Types/SharedList.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Vantrel::Fernlot {

class RowReader final : public Platform::Tds::IDataReader {
public:
    // One row: a value per column, in the order of the column list; an absent
    // value (std::monostate) is the database NULL.
    using Row = std::span<const Platform::RowValue>;
    // The next row, valid until the following call, or nothing at the end.
    using Rows = std::function<std::optional<Row>()>;

    // Nothing is read until the first Read.
    RowReader(Platform::SharedList<ColumnFill> columns, Rows rows);

    // A sequence over rows held elsewhere, which must outlive it.
    static Rows Over(const std::vector<std::vector<Platform::RowValue>>& rows);

    int FieldCount() const override;
    // The name of column i (std::out_of_range outside the list).
    QString GetName(int i) const override;
    // The first column whose name equals `name` ordinal ignoring case;
    // std::out_of_range whose message is the name when none does.
    int GetOrdinal(QStringView name) const;
    // The kind of value column i holds.
    Platform::RowValueKind GetFieldType(int i) const;
    // The lower-case SQL type name of column i.
    QString GetDataTypeName(int i) const;

    // Moves to the next row: false at the end of the sequence and after Close.
    bool Read() override;
    // The getters below need a current row (std::logic_error "There is no row
    // to read." before the first Read and after a Read that returned false)
    // and an index inside it (std::out_of_range).
    // Slot i of the current row; an absent slot as the database NULL.
    Platform::RowValue GetValue(int i) const override;
    // Copies the first min(values.size(), FieldCount()) slots; returns how many.
    int GetValues(std::span<Platform::RowValue> values) const;
    bool IsDBNull(int i) const;
    // Every later Read returns false; the sequence is not advanced.
    void Close();

private:
    const Row& Current() const;
    const ColumnFill& Fill(int i) const;
    const Platform::RowValue& Slot(int i) const;

    Platform::SharedList<ColumnFill> columns_;
    Rows rows_;
    std::optional<Row> current_;
    bool closed_ = false;
};

}  // namespace Vantrel::Fernlot
