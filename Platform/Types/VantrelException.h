#pragma once
// The one failure family of every Vantrel library.
//
//   VantrelException               a failure with a complete English sentence for the user
//     OperationCanceledException   the caller asked to stop (a stop token), or a time-out ran out
//     ... each library's own kinds (TdsException, FernlotException, VeilworkException, ...)
//
// Callers that hold a connection ask LeavesConnectionUnusable() instead of
// sorting failures by their types: when it is true the connection the failure
// happened on is closed, and a new one must be opened.

#include <QString>

#include <stdexcept>

namespace Vantrel {

class VantrelException : public std::runtime_error {
public:
    explicit VantrelException(const QString& message, bool leavesConnectionUnusable = false);

    // The sentence for the user.
    const QString& Message() const noexcept { return message_; }

    // True when the connection (or session) the failure happened on can no
    // longer be used.
    bool LeavesConnectionUnusable() const noexcept { return leavesConnectionUnusable_; }
    // For the layer that owns the connection: sets the answer from the
    // connection's state as the failure leaves its public calls.
    void SetLeavesConnectionUnusable(bool unusable) noexcept { leavesConnectionUnusable_ = unusable; }

private:
    QString message_;
    bool leavesConnectionUnusable_ = false;
};

// The one cancellation failure of the whole project: a blocking operation
// stopped because its stop token asked it to, or because its own time-out ran
// out (derived kinds say which).
class OperationCanceledException : public VantrelException {
public:
    OperationCanceledException();
    explicit OperationCanceledException(const QString& message, bool leavesConnectionUnusable = false);
};

}  // namespace Vantrel
