#pragma once
// A trigger on a table, on a view or on the database. The database keeps the
// list of all triggers; a table's triggers are those whose Parent is its
// FullName.

#include "Sql/Schema/SchemaRecord.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

struct TriggerInfo {
    std::optional<QString> Schema;  // absent for a database-level trigger
    QString Name;
    std::optional<QString> Parent;  // schema.name of the table or view; absent for a database-level trigger
    List<QString> Events;           // "DELETE", "INSERT", "UPDATE"..., sorted
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> Definition;  // trimmed source; absent when hidden (encrypted)
    std::optional<QString> Description;

    // Name alone when Schema is absent, else Schema + "." + Name.
    QString FullName() const;

    static constexpr auto MemberList() {
        using R = TriggerInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),           Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Parent", &R::Parent),           Platform::Member(u"Events", &R::Events),
            Platform::Member(u"IsInsteadOf", &R::IsInsteadOf), Platform::Member(u"IsDisabled", &R::IsDisabled),
            Platform::Member(u"Created", &R::Created),         Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"Definition", &R::Definition),   Platform::Member(u"Description", &R::Description),
            Platform::Computed(u"FullName", &R::FullName),
        };
        return Platform::ListMembers(u"TriggerInfo", members);
    }
    VANTREL_RECORD(TriggerInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(TriggerInfo)
