#pragma once
// The one line a view shows for a failure, with the failure logged.

#include <QString>

#include <exception>
#include <functional>

namespace Vantrel::Desktop::Errors::ErrorText {

// Logs the failure under "Screen" ("What the screen shows failed: ...")
// and gives its message. A failed request to an Azure service (see
// SetRequestFailureTest) gives the first line of its message, or a sentence
// of its own when a vault's firewall refused the caller's address.
QString Short(const std::exception& failure);
QString Short(std::exception_ptr failure);

// The line for the message of a failed Azure service request.
QString ShortOfRequestFailure(const QString& message);

// Tells which failures are failed Azure service requests. The application
// sets it for the Azure client it uses; by default no failure is one.
void SetRequestFailureTest(std::function<bool(const std::exception&)> test);

}  // namespace Vantrel::Desktop::Errors::ErrorText
