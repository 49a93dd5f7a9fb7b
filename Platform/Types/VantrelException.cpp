#include "Platform/Types/VantrelException.h"

namespace Vantrel {

VantrelException::VantrelException(const QString& message, bool leavesConnectionUnusable)
        : std::runtime_error(message.toStdString()),
          message_(message),
          leavesConnectionUnusable_(leavesConnectionUnusable) {}

OperationCanceledException::OperationCanceledException()
        : VantrelException(QStringLiteral("The operation was cancelled.")) {}

OperationCanceledException::OperationCanceledException(const QString& message, bool leavesConnectionUnusable)
        : VantrelException(message, leavesConnectionUnusable) {}

}  // namespace Vantrel
