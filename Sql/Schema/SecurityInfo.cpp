#include "Sql/Schema/SecurityInfo.h"

#include <QStringList>

namespace Vantrel::Sql::Schema {

bool PrincipalInfo::IsRole() const { return Type.endsWith(u"_ROLE", Qt::CaseSensitive); }

QString DependencyInfo::ReferencedFullName() const {
    QStringList parts;
    for (const std::optional<QString>& part : {ReferencedServer, ReferencedDatabase, ReferencedSchema})
        if (part)
            parts.append(*part);
    parts.append(ReferencedName);
    return parts.join(u'.');
}

bool DependencyInfo::IsExternal() const { return ReferencedServer.has_value() || ReferencedDatabase.has_value(); }

}  // namespace Vantrel::Sql::Schema
