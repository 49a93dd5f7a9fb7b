#include "Platform/Tds/Protocol/ProtocolError.h"

#include "Platform/Tds/SqlErrors.h"

namespace Vantrel::Platform::Tds {

void ThrowProtocol(const QString& what) { throw TdsProtocolException(what); }

void ThrowProtocolInColumn(const QString& detail, const QString& column) {
    throw TdsProtocolException(
        QStringLiteral("%1 in column %2").arg(detail, column.isEmpty() ? QStringLiteral("(unnamed)") : column));
}

}  // namespace Vantrel::Platform::Tds
