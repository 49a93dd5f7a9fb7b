#include "Sql/Schema/IndexInfo.h"

namespace Vantrel::Sql::Schema {

namespace {

std::vector<IndexColumn> ColumnsWhere(const List<IndexColumn>& columns, bool included) {
    std::vector<IndexColumn> chosen;
    for (const IndexColumn& column : columns)
        if (column.IsIncluded == included)
            chosen.push_back(column);
    return chosen;
}

}  // namespace

std::vector<IndexColumn> IndexInfo::KeyColumns() const { return ColumnsWhere(Columns, false); }

std::vector<IndexColumn> IndexInfo::IncludedColumns() const { return ColumnsWhere(Columns, true); }

bool IndexInfo::IsClustered() const { return Type.startsWith(u"CLUSTERED", Qt::CaseSensitive); }

}  // namespace Vantrel::Sql::Schema
