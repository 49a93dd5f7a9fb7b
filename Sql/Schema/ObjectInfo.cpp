#include "Sql/Schema/ObjectInfo.h"

namespace Vantrel::Sql::Schema {

using Detail::Dotted;

QString ViewInfo::FullName() const { return Dotted(Schema, Name); }
bool ViewInfo::IsEncrypted() const { return !Definition.has_value(); }

QString RoutineInfo::FullName() const { return Dotted(Schema, Name); }
bool RoutineInfo::IsProcedure() const { return Kind.contains(u"PROCEDURE", Qt::CaseSensitive); }

QString UserTypeInfo::FullName() const { return Dotted(Schema, Name); }

QString SequenceInfo::FullName() const { return Dotted(Schema, Name); }

QString SynonymInfo::FullName() const { return Dotted(Schema, Name); }

}  // namespace Vantrel::Sql::Schema
