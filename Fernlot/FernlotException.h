#pragma once
// The column-type and fake-value library's one failure: a message for the
// user, written as a complete English sentence.

#include <QString>

#include <stdexcept>

namespace Vantrel::Fernlot {

class FernlotException : public std::runtime_error {
public:
    explicit FernlotException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& Message() const { return message_; }

private:
    QString message_;
};

}  // namespace Vantrel::Fernlot
