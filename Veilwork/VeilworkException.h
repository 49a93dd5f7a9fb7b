#pragma once
// The scramble engine's failure for the user: a message alone, written as a
// complete English sentence that says what to do next.

#include "Platform/Types/VantrelException.h"

#include <QString>

namespace Vantrel::Veilwork {

class VeilworkException : public VantrelException {
public:
    explicit VeilworkException(const QString& message);
};

}  // namespace Vantrel::Veilwork
