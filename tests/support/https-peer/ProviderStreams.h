#pragma once
// What a model provider streams back, for the loopback HTTPS peer to play
// it: an Anthropic Messages event stream or an OpenAI Chat Completions chunk
// stream with some text and the tool calls asked for.

#include "tests/support/https-peer/HttpsPeer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace Vantrel::Testing {

// One tool call of an answer.
struct StreamedCall {
    const char* Id;
    const char* Name;
    const char* Arguments;  // JSON text
};

// `text` as a JSON string.
QByteArray JsonString(const QString& text);
// Server-sent events, each followed by a blank line.
QByteArray Events(const QList<QByteArray>& events);

// Text (none when empty), then the calls; the turn ends when there are none.
QByteArray AnthropicAnswer(const QString& text, const std::vector<StreamedCall>& calls);
QByteArray OpenAIAnswer(const QString& text, const std::vector<StreamedCall>& calls);

// The block an Anthropic request carries for the result `text` of the call
// `id`, as the provider writes it into the request's body.
QByteArray AnthropicToolResult(const char* id, const QString& text);

// A handler that answers the n-th request with the n-th event stream, and
// every request after the last with the last.
HttpsHandler StreamsInTurn(std::vector<QByteArray> streams);

}  // namespace Vantrel::Testing
