/*
 * Answers what a finished plan is asked: which columns change, whether rows must be read one by
 * one, and whether the scramble may run. Changed counts whatever is not Keep, while ByRow and
 * BySet split the changing rules by how they are applied. The answers are worked out from the
 * stored rules on each call, so nothing here can go stale.
 */
#include "Veilwork/ScramblePlan.h"

#include "Platform/Types/InvariantText.h"
#include "Veilwork/NameMatch.h"

#include <algorithm>

namespace Vantrel::Veilwork {

bool ColumnPlan::ByRow() const {
    switch (Rule) {
    case ScrambleRule::Fake:
    case ScrambleRule::Shuffle:
    case ScrambleRule::Mask:
    case ScrambleRule::Noise:
    case ScrambleRule::DateShift: return true;
    // Null and Fixed belong to BySet; a rule listed in neither would count as a change that no
    // group carries out.
    default: return false;
    }
}

bool ColumnPlan::BySet() const { return Rule == ScrambleRule::Null || Rule == ScrambleRule::Fixed; }

std::vector<ColumnPlan> TablePlan::Changed() const {
    std::vector<ColumnPlan> changed;
    for (const ColumnPlan& column : Columns)
        if (column.Rule != ScrambleRule::Keep)
            changed.push_back(column);
    return changed;
}

bool TablePlan::ReadsRows() const {
    return std::any_of(Columns.begin(), Columns.end(),
                       [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep && c.ByRow(); });
}

bool ScramblePlan::CanScramble() const {
    if (!Problems.empty())
        return false;
    return std::any_of(Tables.begin(), Tables.end(), [](const TablePlan& table) {
        return std::any_of(table.Columns.begin(), table.Columns.end(),
                           [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep; });
    });
}

std::optional<TablePlan> ScramblePlan::Find(QStringView fullName) const {
    if (const TablePlan* found = FindByName(Tables, fullName, [](const TablePlan& table) { return table.FullName(); }))
        return *found;
    return std::nullopt;
}

}  // namespace Vantrel::Veilwork
