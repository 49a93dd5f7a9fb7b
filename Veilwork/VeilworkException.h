#pragma once
// The scramble engine's failure for the user: a message alone, written as a
// complete English sentence that says what to do next.

#include <QString>

#include <stdexcept>

namespace Vantrel::Veilwork {

class VeilworkException : public std::runtime_error {
public:
    explicit VeilworkException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& Message() const { return message_; }

private:
    QString message_;
};

}  // namespace Vantrel::Veilwork
