#include "Fernlot/ColumnFill.h"

#include "Platform/Types/RecordText.h"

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
    return QString::number(static_cast<int>(role));
}

bool ColumnFill::IsWritten() const { return Role != ColumnRole::Default && Role != ColumnRole::Server; }

QString ColumnFill::ToString() const {
    return Platform::RecordText(u"ColumnFill")(u"Column", Column)(u"Type", Type)(u"Role", Role)(
               u"Generator", Generator)(u"Rule", Rule)(u"Why", Why)(u"Name", Name())(u"Chosen", Chosen)(u"IsWritten",
                                                                                                        IsWritten())
        .Finish();
}

size_t ColumnFill::Hash() const { return Platform::HashMembers(Column, Type, Role, Generator, Rule, Why, Chosen); }

}  // namespace Vantrel::Fernlot
