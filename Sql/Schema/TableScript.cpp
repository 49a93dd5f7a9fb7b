#include "Sql/Schema/TableScript.h"

namespace Vantrel::Sql::Schema::TableScript {

QString Quote(QStringView name) {
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += u'[';
    for (QChar c : name) {
        quoted += c;
        if (c == u']')
            quoted += u']';
    }
    quoted += u']';
    return quoted;
}

QString QuoteName(QStringView schema, QStringView name) { return Quote(schema) + u'.' + Quote(name); }

}  // namespace Vantrel::Sql::Schema::TableScript
