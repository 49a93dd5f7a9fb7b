#pragma once
// The one line the assistant's views show for a failure.

#include <QString>

#include <exception>

namespace Vantrel::Desktop::ViewModels::AssistantFailure {

// An assistant failure's message as it stands (a finished sentence for the
// user); any other failure's short error text, logged (ErrorText::Short).
QString Text(std::exception_ptr failure);

}  // namespace Vantrel::Desktop::ViewModels::AssistantFailure
