#include "Sql/Schema/TriggerInfo.h"

namespace Vantrel::Sql::Schema {

QString TriggerInfo::FullName() const { return Schema ? Detail::Dotted(*Schema, Name) : Name; }

}  // namespace Vantrel::Sql::Schema
