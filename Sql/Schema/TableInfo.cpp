#include "Sql/Schema/TableInfo.h"

#include <algorithm>
#include <limits>

namespace Vantrel::Sql::Schema {

namespace {

// max(0, a - b) without overflowing.
int64_t NonNegativeDifference(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return a > b ? std::numeric_limits<int64_t>::max() : 0;
    return std::max<int64_t>(0, difference);
}

}  // namespace

QString ToString(TableKind kind) {
    switch (kind) {
    case TableKind::Table: return QStringLiteral("Table");
    case TableKind::Node: return QStringLiteral("Node");
    case TableKind::Edge: return QStringLiteral("Edge");
    case TableKind::External: return QStringLiteral("External");
    case TableKind::FileTable: return QStringLiteral("FileTable");
    }
    return QString::number(static_cast<int32_t>(kind));
}

int64_t TableSpace::IndexKb() const { return NonNegativeDifference(UsedKb, DataKb); }
int64_t TableSpace::UnusedKb() const { return NonNegativeDifference(ReservedKb, UsedKb); }

QString TableInfo::FullName() const { return Detail::Dotted(Schema, Name); }

std::optional<IndexInfo> TableInfo::PrimaryKey() const {
    for (const IndexInfo& index : Indexes)
        if (index.IsPrimaryKey)
            return index;
    return std::nullopt;
}

}  // namespace Vantrel::Sql::Schema
