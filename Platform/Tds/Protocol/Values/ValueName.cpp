#include "Platform/Tds/Protocol/Values/ValueName.h"

namespace Vantrel::Platform::Tds {

QString ValueName::Text() const {
    if (text_)
        return *text_;
    return QStringLiteral("column %1 of row %2").arg(*column_).arg(row_);
}

}  // namespace Vantrel::Platform::Tds
