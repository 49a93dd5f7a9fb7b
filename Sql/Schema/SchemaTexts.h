#pragma once
// Fixed texts of the schema model that the catalog reader fills in and its
// readers test for, kept in one place so that both sides spell them alike.

#include <QStringView>

namespace Vantrel::Sql::Schema::SchemaTexts {

// Extended properties: the description becomes the owner's Description, and
// tables marked with the tools-support property are left out of the model.
inline constexpr QStringView DescriptionProperty = u"MS_Description";
inline constexpr QStringView ToolsSupportProperty = u"microsoft_database_tools_support";

// TableInfo::TemporalType.
inline constexpr QStringView NonTemporalTable = u"NON_TEMPORAL_TABLE";
inline constexpr QStringView HistoryTable = u"HISTORY_TABLE";
inline constexpr QStringView SystemVersionedTemporalTable = u"SYSTEM_VERSIONED_TEMPORAL_TABLE";

// Pseudo names of the hidden graph columns in IndexColumn::Name.
inline constexpr QStringView NodeIdColumn = u"$node_id";
inline constexpr QStringView EdgeIdColumn = u"$edge_id";
inline constexpr QStringView FromIdColumn = u"$from_id";
inline constexpr QStringView ToIdColumn = u"$to_id";

// RoutineInfo::ExecuteAs for EXECUTE AS OWNER.
inline constexpr QStringView ExecuteAsOwner = u"OWNER";
// SequenceInfo::Cache of a sequence without a cache.
inline constexpr QStringView NoCache = u"NO CACHE";
// DependencyInfo::ReferencedType of a reference to a user-defined type.
inline constexpr QStringView UserDefinedType = u"TYPE";
// DatabaseOption::Value of an on/off option.
inline constexpr QStringView On = u"ON";
inline constexpr QStringView Off = u"OFF";
// Principals and permission grantees whose names begin with this are left out.
inline constexpr QStringView InternalPrincipalPrefix = u"##";

}  // namespace Vantrel::Sql::Schema::SchemaTexts
