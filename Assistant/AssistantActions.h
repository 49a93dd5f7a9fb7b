#pragma once
// What a host application hands to the assistant's conversation: the
// actions it offers and the function that runs one call of them.

#include "Assistant/AssistantRecords.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <stop_token>

namespace Vantrel::Assistant {

struct AssistantActions {
    // The actions the model may call.
    List<AssistantAction> Offered;
    // Runs one call on the UI thread and gives the result text that goes back
    // to the model; honours the stop token.
    std::function<QFuture<QString>(const AssistantCall& call, std::stop_token stop)> Run;
};

}  // namespace Vantrel::Assistant
