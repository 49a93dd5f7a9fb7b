#pragma once
// The database's own properties, options and files.

#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/SchemaRecord.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::Sql::Schema {

struct DatabaseOption {
    QString Name;   // the option's label
    QString Value;  // "ON" or "OFF" for an on/off option, else culture-invariant text

    static constexpr auto MemberList() {
        using R = DatabaseOption;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Value", &R::Value),
        };
        return Platform::ListMembers(u"DatabaseOption", members);
    }
    VANTREL_RECORD(DatabaseOption)
};

struct DatabaseFile {
    QString Name;                      // logical file name
    QString Type;                      // ROWS, LOG...
    std::optional<QString> FileGroup;  // absent for files outside a filegroup (the log)
    int64_t SizeMb = 0;                // pages / 128, rounded down
    std::optional<int64_t> MaxSizeMb;  // pages / 128, rounded down; absent for unlimited growth
    int64_t Growth = 0;                // percent when GrowthIsPercent, else megabytes
    bool GrowthIsPercent = false;

    static constexpr auto MemberList() {
        using R = DatabaseFile;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"FileGroup", &R::FileGroup),
            Platform::Member(u"SizeMb", &R::SizeMb),
            Platform::Member(u"MaxSizeMb", &R::MaxSizeMb),
            Platform::Member(u"Growth", &R::Growth),
            Platform::Member(u"GrowthIsPercent", &R::GrowthIsPercent),
        };
        return Platform::ListMembers(u"DatabaseFile", members);
    }
    VANTREL_RECORD(DatabaseFile)
};

// Members Collation..ExtendedProperties are given when built; Options is
// filled in afterwards and is empty until then.
struct DatabaseProperties {
    std::optional<QString> Collation;
    int32_t CompatibilityLevel = 0;  // e.g. 160
    QString RecoveryModel;           // FULL, SIMPLE or BULK_LOGGED
    Platform::DateTime Created;
    std::optional<QString> Edition;
    std::optional<QString> ServiceObjective;  // Azure
    std::optional<QString> Description;
    List<DatabaseFile> Files;  // by file id
    List<ExtendedProperty> ExtendedProperties;
    List<DatabaseOption> Options;  // the labelled options in their fixed order

    static constexpr auto MemberList() {
        using R = DatabaseProperties;
        const std::tuple members{
            Platform::Member(u"Collation", &R::Collation),
            Platform::Member(u"CompatibilityLevel", &R::CompatibilityLevel),
            Platform::Member(u"RecoveryModel", &R::RecoveryModel),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Edition", &R::Edition),
            Platform::Member(u"ServiceObjective", &R::ServiceObjective),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"Files", &R::Files),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
            Platform::Member(u"Options", &R::Options),
        };
        return Platform::ListMembers(u"DatabaseProperties", members);
    }
    VANTREL_RECORD(DatabaseProperties)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(DatabaseOption)
VANTREL_SCHEMA_STD_HASH(DatabaseFile)
VANTREL_SCHEMA_STD_HASH(DatabaseProperties)
