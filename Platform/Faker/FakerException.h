#pragma once
// The fake-data generator's one failure: a message for the user, written as a
// complete English sentence.

#include "Platform/Types/VantrelException.h"

#include <QString>

namespace Vantrel::Platform {

class FakerException : public VantrelException {
public:
    explicit FakerException(const QString& message) : VantrelException(message) {}
};

}  // namespace Vantrel::Platform
