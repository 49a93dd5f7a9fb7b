#pragma once
// Splits a response body in the server-sent-events format into events. The
// body is received whole before it is read; events are taken one at a time.

#include "Platform/Types/RecordText.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stop_token>
#include <tuple>

namespace Vantrel::Assistant::Providers {

struct SseEvent {
    // The last "event:" line's value, trimmed; none without such a line.
    std::optional<QString> Name;
    // The "data:" lines' values in order, joined with "\n".
    QString Data;

    static constexpr auto MemberList() {
        using R = SseEvent;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Data", &R::Data),
        };
        return Platform::ListMembers(u"SseEvent", members);
    }
    VANTREL_RECORD(SseEvent)
};

class SseReader {
public:
    // `body` as received: UTF-8, unless a byte-order mark at its start names
    // UTF-16 or UTF-32. `source` names who sent it in failures.
    SseReader(const QByteArray& body, QString source);

    // The next event, or none at the end. Lines end at "\n", "\r" or "\r\n";
    // an empty line ends an event (one with no data lines is dropped), ":"
    // starts a comment, "event:" names the event, "data:" adds a data line
    // (leading white space removed), anything else is ignored; pending data
    // at the end makes a last event. AssistantAnswerException when a line or
    // an event's data is longer than Constants::MaxEventChars;
    // OperationCanceledException when `stop` is asked for.
    std::optional<SseEvent> Next(std::stop_token stop);

private:
    std::optional<QStringView> NextLine();

    QString text_;
    qsizetype position_ = 0;
    QString source_;
};

}  // namespace Vantrel::Assistant::Providers
