#pragma once
// The column-type and fake-value library's one failure: a message for the
// user, written as a complete English sentence.

#include "Platform/Types/VantrelException.h"

#include <QString>

namespace Vantrel::Fernlot {

class FernlotException : public VantrelException {
public:
    explicit FernlotException(const QString& message) : VantrelException(message) {}
};

}  // namespace Vantrel::Fernlot
