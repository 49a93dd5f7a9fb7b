#pragma once
// The plan derived from a schema and the user's choices: per planned table
// the key by which rows are read and matched, per column the rule and why,
// the notes, the skipped tables, the suggestions and the problems. Built only
// by ScramblePlanner and never changed afterwards. Equality, hash and text
// form follow from each record's member list; lists compare by identity.

#include "Fernlot/FillType.h"
#include "Platform/Types/RecordText.h"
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
#include <tuple>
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

    static constexpr auto MemberList() {
        using R = ColumnPlan;
        const std::tuple members{
            Platform::Member(u"Column", &R::Column),   Platform::Member(u"Type", &R::Type),
            Platform::Member(u"Rule", &R::Rule),       Platform::Member(u"Why", &R::Why),
            Platform::Computed(u"Name", &R::Name),     Platform::Member(u"Generator", &R::Generator),
            Platform::Member(u"Value", &R::Value),     Platform::Member(u"Keep", &R::Keep),
            Platform::Member(u"Percent", &R::Percent), Platform::Member(u"Days", &R::Days),
            Platform::Member(u"Chosen", &R::Chosen),   Platform::Member(u"Locked", &R::Locked),
            Platform::Member(u"Unique", &R::Unique),   Platform::Computed(u"ByRow", &R::ByRow),
            Platform::Computed(u"BySet", &R::BySet),
        };
        return Platform::ListMembers(u"ColumnPlan", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ColumnPlan)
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

    static constexpr auto MemberList() {
        using R = TablePlan;
        const std::tuple members{
            Platform::Member(u"Table", &R::Table),           Platform::Member(u"Key", &R::Key),
            Platform::Member(u"Columns", &R::Columns),       Platform::Member(u"Notes", &R::Notes),
            Platform::Computed(u"FullName", &R::FullName),   Platform::Computed(u"Changed", &R::Changed),
            Platform::Computed(u"ReadsRows", &R::ReadsRows),
        };
        return Platform::ListMembers(u"TablePlan", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(TablePlan)
};

struct SkippedTable {
    QString Table;  // full name
    QString Why;

    static constexpr auto MemberList() {
        using R = SkippedTable;
        const std::tuple members{Platform::Member(u"Table", &R::Table), Platform::Member(u"Why", &R::Why)};
        return Platform::ListMembers(u"SkippedTable", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(SkippedTable)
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

    static constexpr auto MemberList() {
        using R = ScramblePlan;
        const std::tuple members{
            Platform::Member(u"Tables", &R::Tables),
            Platform::Member(u"Skipped", &R::Skipped),
            Platform::Member(u"Suggested", &R::Suggested),
            Platform::Member(u"Problems", &R::Problems),
            Platform::Computed(u"CanScramble", &R::CanScramble),
        };
        return Platform::ListMembers(u"ScramblePlan", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ScramblePlan)
};

// The automatic rule for one column.
struct ScrambleChoice {
    ScrambleRule Rule = ScrambleRule::Keep;
    std::optional<QString> Generator;
    QString Why;
    // Mask: the characters at the end left as they are. Secrets keep none.
    int32_t Keep = 4;

    static constexpr auto MemberList() {
        using R = ScrambleChoice;
        const std::tuple members{
            Platform::Member(u"Rule", &R::Rule),
            Platform::Member(u"Generator", &R::Generator),
            Platform::Member(u"Why", &R::Why),
            Platform::Member(u"Keep", &R::Keep),
        };
        return Platform::ListMembers(u"ScrambleChoice", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ScrambleChoice)
};

}  // namespace Vantrel::Veilwork
