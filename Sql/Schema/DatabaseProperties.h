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

    bool operator==(const DatabaseOption&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

struct DatabaseFile {
    QString Name;                      // logical file name
    QString Type;                      // ROWS, LOG...
    std::optional<QString> FileGroup;  // absent for files outside a filegroup (the log)
    int64_t SizeMb = 0;                // pages / 128, rounded down
    std::optional<int64_t> MaxSizeMb;  // pages / 128, rounded down; absent for unlimited growth
    int64_t Growth = 0;                // percent when GrowthIsPercent, else megabytes
    bool GrowthIsPercent = false;

    bool operator==(const DatabaseFile&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const DatabaseProperties&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(DatabaseOption)
VANTREL_SCHEMA_STD_HASH(DatabaseFile)
VANTREL_SCHEMA_STD_HASH(DatabaseProperties)
