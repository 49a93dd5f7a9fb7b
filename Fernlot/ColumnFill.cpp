/*
 * Gives column roles their names and tells which roles have a value written.
 */
#include "Fernlot/ColumnFill.h"

namespace Vantrel::Fernlot {

QString ToString(ColumnRole role) {
    switch (role) {
    case ColumnRole::Value: return QStringLiteral("Value");
    case ColumnRole::Identity: return QStringLiteral("Identity");
    case ColumnRole::ForeignKey: return QStringLiteral("ForeignKey");
    case ColumnRole::Default: return QStringLiteral("Default");
    case ColumnRole::Server: return QStringLiteral("Server");
    case ColumnRole::Empty: return QStringLiteral("Empty");
    }
    // Reached by a number cast to the enumeration that matches no member.
    return QString::number(static_cast<int>(role));
}

// Worded as an exclusion, so a role added later counts as written until it is named here.
bool ColumnFill::IsWritten() const { return Role != ColumnRole::Default && Role != ColumnRole::Server; }

}  // namespace Vantrel::Fernlot
