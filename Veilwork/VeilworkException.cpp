#include "Veilwork/VeilworkException.h"

namespace Vantrel::Veilwork {

VeilworkException::VeilworkException(const QString& message) : VantrelException(message) {}

}  // namespace Vantrel::Veilwork
