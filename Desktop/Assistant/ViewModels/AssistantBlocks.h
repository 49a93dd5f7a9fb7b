#pragma once
// Reply rendering: the assistant's answers are plain text with light
// markdown, of which only fenced code blocks and inline code in single
// backticks are read; headings, lists, emphasis and links stay as typed.
// An action call's JSON arguments become readable lines.

#include "Platform/Types/RecordText.h"

#include <QString>

#include <vector>

namespace Vantrel::Desktop::ViewModels {

// One block of an answer: prose, or a fenced code block with its language.
struct AssistantBlock {
    bool IsCode = false;
    // The word after the opening fence, trimmed; empty for prose.
    QString Language;
    QString Text;

    static constexpr auto MemberList() {
        using R = AssistantBlock;
        const std::tuple members{
            Platform::Member(u"IsCode", &R::IsCode),
            Platform::Member(u"Language", &R::Language),
            Platform::Member(u"Text", &R::Text),
        };
        return Platform::ListMembers(u"AssistantBlock", members);
    }
    VANTREL_RECORD(AssistantBlock)
};

// One run of a prose block: plain text or inline code.
struct AssistantSpan {
    bool IsCode = false;
    QString Text;

    static constexpr auto MemberList() {
        using R = AssistantSpan;
        const std::tuple members{
            Platform::Member(u"IsCode", &R::IsCode),
            Platform::Member(u"Text", &R::Text),
        };
        return Platform::ListMembers(u"AssistantSpan", members);
    }
    VANTREL_RECORD(AssistantSpan)
};

namespace AssistantBlocks {

// The blocks of a text in order. A fence is a line whose first three
// characters are "```" (not trimmed: an indented fence stays prose); the
// word after it is the language; a line that is "```" once trimmed closes
// the block. A block whose fence has not closed yet (a streaming answer) is
// a code block all the same. "\r\n" counts as "\n". Prose is trimmed; code
// never is.
std::vector<AssistantBlock> Split(const QString& text);

// Appends the pending prose lines, joined with "\n" and trimmed, as one
// prose block unless nothing is left; empties the lines in any case.
void AddProse(std::vector<AssistantBlock>& blocks, std::vector<QString>& lines);

// The inline code of a prose block: text between a backtick and the next is
// code; two backticks in a row stay plain, and so does a lone backtick and
// everything after it.
std::vector<AssistantSpan> Spans(const QString& text);

// A call's JSON arguments as "name: value" lines in document order (strings
// unescaped, anything else as its JSON text); blank arguments read as "{}"
// (an empty text); text that is not JSON or not an object comes back as it
// is.
QString ArgumentLines(const QString& arguments);

}  // namespace AssistantBlocks

}  // namespace Vantrel::Desktop::ViewModels
