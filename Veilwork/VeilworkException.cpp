#include "Veilwork/VeilworkException.h"

namespace Vantrel::Veilwork {

VeilworkException::VeilworkException(const QString& message, bool leavesConnectionUnusable)
        : VantrelException(message, leavesConnectionUnusable) {}

}  // namespace Vantrel::Veilwork
