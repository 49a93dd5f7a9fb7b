#pragma once
// Failures of the connection layer that are not the client's own:
//   ArgumentException          a blank or missing input, with the argument's name
//   InvalidOperationException  a call that cannot go on as things stand (the client's kind)
// SqlPasswordRequiredException has a header of its own.

#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/VantrelException.h"

#include <QString>

#include <utility>

namespace Vantrel::Sql {

class ArgumentException : public VantrelException {
public:
    ArgumentException(const QString& message, QString paramName)
            : VantrelException(message), paramName_(std::move(paramName)) {}

    // The argument's name, e.g. "Target.Server".
    const QString& ParamName() const noexcept { return paramName_; }

private:
    QString paramName_;
};

using Platform::Tds::InvalidOperationException;

}  // namespace Vantrel::Sql
