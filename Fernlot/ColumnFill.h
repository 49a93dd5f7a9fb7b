#pragma once
// One column to fill with made values: the schema's column, its parsed type,
// the role it plays and the generator settings behind its values.

#include "Fernlot/FillType.h"
#include "Fernlot/ValueRule.h"
#include "Platform/Types/RecordText.h"
#include "Sql/Schema/ColumnInfo.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <tuple>

namespace Vantrel::Fernlot {

enum class ColumnRole {
    Value = 0,       // a made value per row
    Identity = 1,    // numbered by the server, or kept as given
    ForeignKey = 2,  // a value of the referenced key
    Default = 3,     // left to the column's default
    Server = 4,      // computed or set by the server
    Empty = 5,       // NULL
};

// The enumeration member's name ("Value", "ForeignKey"); the number for others.
QString ToString(ColumnRole role);

struct ColumnFill {
    Sql::Schema::ColumnInfo Column;
    FillType Type;
    ColumnRole Role = ColumnRole::Value;
    // A catalogue key.
    QString Generator;
    ValueRule Rule;
    QString Why;
    bool Chosen = false;

    const QString& Name() const { return Column.Name; }
    // Value, Identity, ForeignKey or Empty: the column receives a value (not Default or Server).
    bool IsWritten() const;

    // "ColumnFill { Column = ..., Type = ..., Role = Value, Generator = default, Rule = ..., Why = , Name = Id,
    // Chosen = False, IsWritten = True }"
    static constexpr auto MemberList() {
        using R = ColumnFill;
        const std::tuple members{
            Platform::Member(u"Column", &R::Column),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"Role", &R::Role),
            Platform::Member(u"Generator", &R::Generator),
            Platform::Member(u"Rule", &R::Rule),
            Platform::Member(u"Why", &R::Why),
            Platform::Computed(u"Name", &R::Name),
            Platform::Member(u"Chosen", &R::Chosen),
            Platform::Computed(u"IsWritten", &R::IsWritten),
        };
        return Platform::ListMembers(u"ColumnFill", members);
    }
    VANTREL_RECORD(ColumnFill)
};

}  // namespace Vantrel::Fernlot

VANTREL_RECORD_STD_HASH(Vantrel::Fernlot::ColumnFill)
