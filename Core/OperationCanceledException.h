#pragma once

#include <stdexcept>

namespace Vantrel::Core {

// Raised by a blocking operation that stopped because its stop token asked
// it to, or because its own time-out ran out (see derived types).
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was cancelled.") {}
    explicit OperationCanceledException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Vantrel::Core
