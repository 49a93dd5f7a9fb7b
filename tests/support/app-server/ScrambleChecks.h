#pragma once
// What a test checks of a database after a scramble: the planned columns
// changed, everything else byte for byte as it was, no row added or lost.
// For GoogleTest suites only.

#include "Platform/Types/RowValue.h"
#include "Veilwork/ScramblePlan.h"
#include "tests/support/app-server/MemoryDatabase.h"
#include "tests/support/app-server/TableSpec.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace Vantrel::Testing::Scramble {

// The columns a plan changes, by table.
inline std::map<QString, QSet<QString>> ChangedColumns(const Veilwork::ScramblePlan& plan) {
    std::map<QString, QSet<QString>> changed;
    for (const auto& table : plan.Tables)
        for (const auto& column : table.Changed())
            changed[table.FullName()].insert(column.Name());
    return changed;
}

// Every column in `changed` holds another value in nearly every row that had
// one (a replacement may by chance equal the value it replaces), and every
// other column is as it was, byte for byte; no row is added or lost.
inline void ExpectOnlyChanged(const TableSpec& spec, const std::vector<Row>& after, const QSet<QString>& changed) {
    SCOPED_TRACE(spec.FullName.toStdString());
    const std::vector<Row> before = NullsAsDbNull(spec.Data().Sorted());
    ASSERT_EQ(after.size(), before.size());
    for (size_t c = 0; c < spec.Columns.size(); ++c) {
        SCOPED_TRACE(spec.Columns[c].Name.toStdString());
        size_t valued = 0, differing = 0;
        for (size_t r = 0; r < before.size(); ++r) {
            const bool same = before[r][c] == after[r][c];
            if (!changed.contains(spec.Columns[c].Name)) {
                ASSERT_TRUE(same) << "row " << r;
                continue;
            }
            if (!Platform::IsNullOrAbsent(before[r][c])) {
                ++valued;
                differing += same ? 0 : 1;
            }
        }
        if (changed.contains(spec.Columns[c].Name)) {
            EXPECT_GE(differing * 100, valued * 95) << differing << " of " << valued << " changed";
        }
    }
}

}  // namespace Vantrel::Testing::Scramble
