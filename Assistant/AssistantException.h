#pragma once

#include "Platform/Types/VantrelException.h"

#include <QString>

#include <exception>

namespace Vantrel::Assistant {

// A failure of the assistant whose message is a finished sentence that the
// user interface shows unchanged. Raised inside the handler of a cause, it
// keeps that cause as its nested (inner) exception.
class AssistantException : public VantrelException, public std::nested_exception {
public:
    explicit AssistantException(const QString& message) : VantrelException(message) {}
};

// A provider sent an answer that cannot be read: not JSON where JSON belongs,
// a member of the wrong kind, or longer than the assistant reads. Not an
// AssistantException: the conversation shows it through the general error
// text.
class AssistantAnswerException : public VantrelException {
public:
    // provider + " sent an answer that cannot be read (" + detail + "). Ask
    // again; if it keeps happening, check the endpoint in the assistant's
    // settings."
    AssistantAnswerException(const QString& provider, const QString& detail);

    const QString& Detail() const noexcept { return detail_; }

private:
    QString detail_;
};

}  // namespace Vantrel::Assistant
