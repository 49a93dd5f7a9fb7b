#pragma once
// The CONTEXT block: the only text through which the model learns what the
// user is looking at. Every text in it is scrubbed of secrets, and the block
// stays within ContextLimit characters by trimming its large sections at
// line ends, always with a note that says so.

#include "Assistant/AssistantRecords.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace Vantrel::Assistant::AssistantPrompt {

inline constexpr int ContextLimit = 32'768;
// The most a later section keeps in reserve while an earlier one is fitted.
inline constexpr int SectionReserve = 2'048;
// 135 characters; a fitted text ends with it.
inline constexpr QStringView TrimNote =
    u"(the list is trimmed here, as it was too long; it keeps the selection and "
    u"what it links to; ask for a missing object rather than guess)";

// The block for a context and the user's question.
QString ContextBlock(const AssistantContext& context, const std::optional<QString>& task);

// Tool scrubbed (a missing tool gives the empty text); every other field none
// when missing or blank, else scrubbed.
AssistantContext Scrub(const AssistantContext& context);

// Appends label, ": ", the value trimmed and "\n" when the value is not blank.
void Line(QString& builder, QStringView label, const std::optional<QString>& value);

// The text cut at a line end to at most `room` characters, ending with the
// trim note; unchanged when it fits.
QString Fit(const QString& text, int room);

}  // namespace Vantrel::Assistant::AssistantPrompt
