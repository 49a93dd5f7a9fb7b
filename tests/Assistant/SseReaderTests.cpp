#include "Assistant/Providers/ProviderConstants.h"
#include "Assistant/Providers/SseReader.h"

#include "TestSupport.h"

#include <QStringEncoder>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Vantrel::Assistant::Providers {

inline void PrintTo(const SseEvent& event, std::ostream* os) { *os << event.ToString().toStdString(); }

namespace {

using Tests::Q;

std::vector<SseEvent> Events(const QByteArray& body) {
    SseReader reader(body, QStringLiteral("Anthropic"));
    std::vector<SseEvent> events;
    while (auto event = reader.Next({}))
        events.push_back(*event);
    return events;
}

SseEvent Named(const char* name, const char* data) { return SseEvent{Q(name), Q(data)}; }
SseEvent Unnamed(const char* data) { return SseEvent{std::nullopt, Q(data)}; }

TEST(SseReader, SplitsEveryShapeOfTheFormat) {
    struct Case {
        QByteArray body;
        std::vector<SseEvent> events;
    };
    const Case cases[] = {
        {"event: ping\ndata: {}\n\n", {Named("ping", "{}")}},
        {"data: a\ndata: b\n\n", {Unnamed("a\nb")}},
        {"data: a", {Unnamed("a")}},
        {"event: ping\n\ndata: x\n\n", {Unnamed("x")}},
        {": keep-alive\n\n", {}},
        {":\n:comment\ndata: y\n\n", {Unnamed("y")}},
        {"data:   x  \n\n", {Unnamed("x  ")}},
        {"data:\n\n", {Unnamed("")}},
        {"data:x\n\n", {Unnamed("x")}},
        // CRLF, lone CR and LF line ends, mixed in one body.
        {"event: a\r\ndata: 1\r\n\r\nevent: b\rdata: 2\r\rdata: 3\n\n",
         {Named("a", "1"), Named("b", "2"), Unnamed("3")}},
        // The last "event:" line names the event; its value is trimmed.
        {"event: first\nevent:  second \ndata: d\n\n", {Named("second", "d")}},
        // Fields that are not read, and a case-sensitive field name.
        {"id: 7\nretry: 10\nEvent: no\nDATA: no\nfield\ndata: d\n\n", {Unnamed("d")}},
        // Empty lines without data make no events.
        {"\n\n\r\n\ndata: z\n\n\n\n", {Unnamed("z")}},
        // A cut stream: the pending data is the last event.
        {"data: {\"a\":1}\n\nevent: content_block_delta\ndata: {\"b\"",
         {Unnamed("{\"a\":1}"), Named("content_block_delta", "{\"b\"")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Events(c.body), c.events) << c.body.toStdString();
}

TEST(SseReader, DecodesUtf8AndTheEncodingAByteOrderMarkNames) {
    const QString body = Q("event: t\ndata: Grüße ✓ \xF0\x9F\x98\x80\n\n");
    const std::vector<SseEvent> expected{Named("t", "Grüße ✓ \xF0\x9F\x98\x80")};
    EXPECT_EQ(Events(body.toUtf8()), expected);
    EXPECT_EQ(Events("\xEF\xBB\xBF" + body.toUtf8()), expected);
    for (const auto encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(body);
        EXPECT_EQ(Events(bytes), expected) << int(encoding);
    }
    // Bytes that are not UTF-8 become U+FFFD, never a failure.
    EXPECT_EQ(Events("data: a\xFF"
                     "b\n\n"),
              (std::vector<SseEvent>{SseEvent{std::nullopt, Q("a\xEF\xBF\xBD"
                                                              "b")}}));
}

TEST(SseReader, RefusesLinesAndEventsLongerThanItReads) {
    const QByteArray longLine = "data: " + QByteArray(Constants::MaxEventChars, 'x') + "\n\n";
    EXPECT_EQ(Tests::FailureOf<AssistantAnswerException>([&] { Events(longLine); }),
              Q("Anthropic sent an answer that cannot be read (a line of the event stream is longer than 1048576 "
                "characters). Ask again; if it keeps happening, check the endpoint in the assistant's settings."));
    QByteArray manyLines;
    for (int i = 0; i < 3; ++i)
        manyLines += "data: " + QByteArray(Constants::MaxEventChars / 2, 'y') + "\n";
    EXPECT_THAT(Tests::S(Tests::FailureOf<AssistantAnswerException>([&] { Events(manyLines + "\n"); })),
                ::testing::HasSubstr("(an event's data is longer than 1048576 characters)"));
    // Right at the bound it is read.
    const QByteArray atBound = "data:" + QByteArray(Constants::MaxEventChars - 5, 'z') + "\n\n";
    EXPECT_EQ(Events(atBound).at(0).Data.size(), Constants::MaxEventChars - 5);
}

TEST(SseReader, StopsWhenAskedTo) {
    std::stop_source stop;
    SseReader reader("data: a\n\ndata: b\n\n", QStringLiteral("OpenAI"));
    EXPECT_EQ(reader.Next(stop.get_token()), Unnamed("a"));
    stop.request_stop();
    EXPECT_THROW(reader.Next(stop.get_token()), OperationCanceledException);
}

}  // namespace
}  // namespace Vantrel::Assistant::Providers
