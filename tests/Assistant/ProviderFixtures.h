#pragma once
// Conversations, actions and answer bodies shared by the provider tests.

#include "Assistant/AssistantRecords.h"
#include "Assistant/Providers/ProviderAnswer.h"
#include "Core/Http/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Vantrel::Assistant::Tests {

inline AssistantMessage Said(AssistantRole role, const QString& text) {
    return {role, text, std::nullopt, std::nullopt, std::nullopt};
}
inline AssistantMessage Call(const QString& text, const QString& id, const QString& action,
                             const std::optional<QString>& arguments) {
    return {AssistantRole::Action, text, id, action, arguments};
}
inline AssistantMessage Result(const QString& text, const QString& id) {
    return {AssistantRole::Result, text, id, std::nullopt, std::nullopt};
}

// A question, an answer, a second question, a round of two action calls
// (the first with words, the second without arguments) with their results,
// and the CONTEXT block.
inline List<AssistantMessage> Conversation() {
    using R = AssistantRole;
    return List<AssistantMessage>{
        Said(R::User, QString::fromUtf8("Which tables hold \"Grüße\"?\n")),
        Said(R::Assistant, QStringLiteral("Two.")),
        Said(R::User, QStringLiteral("Tick them")),
        Call(QStringLiteral("I will tick both."), QStringLiteral("call_1"), QStringLiteral("tick_table"),
             QStringLiteral(R"({"table": "dbo.A", "tick": true})")),
        Call(QStringLiteral("  "), QStringLiteral("call_2"), QStringLiteral("tick_table"), std::nullopt),
        Result(QStringLiteral("Ticked dbo.A."), QStringLiteral("call_1")),
        Result(QStringLiteral("Ticked dbo.B."), QStringLiteral("call_2")),
        Said(R::User, QStringLiteral("CONTEXT\nTask: go\nEND CONTEXT")),
    };
}

inline List<AssistantAction> Actions() {
    return List<AssistantAction>{
        {QStringLiteral("list_tables"), QStringLiteral("Lists tables."),
         QStringLiteral(R"({"type": "object", "properties": {}})"), false},
        {QStringLiteral("tick_table"), QStringLiteral("Ticks a table."), QStringLiteral("not json"), true},
    };
}

// The headers of a request, in order.
inline QList<QPair<QByteArray, QByteArray>> Headers(const Core::Http::HttpRequest& request) {
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& name : request.Request.rawHeaderList())
        headers.append({name, request.Request.rawHeader(name)});
    return headers;
}

// An answer body from event lines: each entry is one event's lines, joined
// with "\n" and followed by an empty line.
inline QByteArray Stream(std::initializer_list<const char*> events, const char* lineEnd = "\n") {
    QByteArray body;
    for (const char* event : events) {
        QByteArray text(event);
        text.replace("\n", lineEnd);
        body += text + lineEnd + lineEnd;
    }
    return body;
}

// The events of an answer body, handled as a provider does; each piece of
// text goes to `pieces` when given.
template <class Answer>
AssistantReply ReadAnswer(const QByteArray& body, const QString& provider, const QString& model, const QString& key,
                          QStringList* pieces) {
    Answer answer(model, key);
    return Providers::ProviderAnswer::ReadStream(body, provider, answer,
                                                 [&](const QString& piece) {
                                                     if (pieces)
                                                         *pieces << piece;
                                                 },
                                                 {});
}

}  // namespace Vantrel::Assistant::Tests
