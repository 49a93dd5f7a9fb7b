#include "Sql/Schema/ConstraintInfo.h"

namespace Vantrel::Sql::Schema {

using Detail::Dotted;

QString ForeignKeyInfo::ReferencedFullName() const { return Dotted(ReferencedSchema, ReferencedTable); }

QString EdgeConnection::FromFullName() const { return Dotted(FromSchema, FromTable); }
QString EdgeConnection::ToFullName() const { return Dotted(ToSchema, ToTable); }

}  // namespace Vantrel::Sql::Schema
