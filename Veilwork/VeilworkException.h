#pragma once
// The scramble engine's failure for the user: a message written as a complete
// English sentence that says what to do next, and whether the connection it
// happened on was closed (LeavesConnectionUnusable).

#include "Platform/Types/VantrelException.h"

#include <QString>

namespace Vantrel::Veilwork {

class VeilworkException : public VantrelException {
public:
    explicit VeilworkException(const QString& message, bool leavesConnectionUnusable = false);
};

}  // namespace Vantrel::Veilwork
