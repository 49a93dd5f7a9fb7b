#pragma once
// The plan derived from a schema and the user's choices: per planned table
// the key by which rows are read and matched, per column the rule and why,
// the notes, the skipped tables, the suggestions and the problems. Built only
// by ScramblePlanner and never changed afterwards.

#include "Fernlot/FillType.h"
#include "Platform/Types/RowValue.h"
#include "Platform/Types/SharedList.h"
#include "Sql/Schema/TableInfo.h"
#include "Veilwork/SchemaRef.h"
#include "Veilwork/ScrambleRule.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Veilwork {

template <class T>
using List = Platform::SharedList<T>;

struct ColumnPlan {
    // The schema's own column record.
    ColumnRef Column;
    // Parsed from the column's base type text where it has one, else its type text.
    Fernlot::FillType Type;
    // The rule that will be applied.
    ScrambleRule Rule = ScrambleRule::Keep;
    // The reason shown beside the rule.
    QString Why;
    // Fake: the canonical catalogue key of the generator.
    std::optional<QString> Generator;
    // Fixed: the exact value the column accepts (absent: std::monostate).
    Platform::RowValue Value;
    int32_t Keep = 4;
    int32_t Percent = 10;
    int32_t Days = 365;
    // The rule came from a choice of the user's (also when it could not be used).
    bool Chosen = false;
    // The column can never be changed.
    bool Locked = false;
    // A key column of a unique index that is not the primary key.
    bool Unique = false;

    const QString& Name() const { return Column->Name; }
    // Fake, Shuffle, Mask, Noise or DateShift.
    bool ByRow() const;
    // Null or Fixed.
    bool BySet() const;

    QString ToString() const;
    friend bool operator==(const ColumnPlan&, const ColumnPlan&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

struct TablePlan {
    // The schema's own table record.
    TableRef Table;
    // Primary-key column names in key order; empty without a usable primary key.
    List<QString> Key;
    // One plan per column, in the table's column order.
    List<ColumnPlan> Columns;
    // Texts shown with the table.
    List<QString> Notes;

    QString FullName() const { return Table->FullName(); }
    // The column plans whose rule is not Keep, in column order.
    std::vector<ColumnPlan> Changed() const;
    // Some changed column is changed row by row.
    bool ReadsRows() const;

    QString ToString() const;
    friend bool operator==(const TablePlan&, const TablePlan&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

struct SkippedTable {
    QString Table;  // full name
    QString Why;

    QString ToString() const;
    friend bool operator==(const SkippedTable&, const SkippedTable&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

struct ScramblePlan {
    // One per ticked table that exists and is not skipped, by full name ignoring case.
    List<TablePlan> Tables;
    // The ticked tables left out, in the same order.
    List<SkippedTable> Skipped;
    // Full names of unticked tables that look personal, sorted ignoring case.
    List<QString> Suggested;
    // Any problem stops the scramble.
    List<QString> Problems;

    // Some table plan changes a column and there are no problems.
    bool CanScramble() const;
    // The first table plan whose full name equals the text ignoring case.
    std::optional<TablePlan> Find(QStringView fullName) const;

    QString ToString() const;
    friend bool operator==(const ScramblePlan&, const ScramblePlan&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

// The automatic rule for one column.
struct ScrambleChoice {
    ScrambleRule Rule = ScrambleRule::Keep;
    std::optional<QString> Generator;
    QString Why;
    // Mask: the characters at the end left as they are. Secrets keep none.
    int32_t Keep = 4;

    QString ToString() const;
    friend bool operator==(const ScrambleChoice&, const ScrambleChoice&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

}  // namespace Vantrel::Veilwork
