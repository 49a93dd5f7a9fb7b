#include "Assistant/AssistantPrompt.h"

#include "Core/BlankText.h"
#include "Core/Diagnostics/SecretScrubber.h"

#include <algorithm>
#include <vector>

namespace Vantrel::Assistant::AssistantPrompt {

using Core::IsBlank;

namespace {

namespace SecretScrubber = Core::Diagnostics::SecretScrubber;

std::optional<QString> ScrubbedField(const std::optional<QString>& value) {
    if (IsBlank(value))
        return std::nullopt;
    return SecretScrubber::Scrub(*value);
}

struct Section {
    QStringView label;
    QString text;
};

// The sections in their fixed order, blank ones left out, texts trimmed.
std::vector<Section> Sections(const AssistantContext& scrubbed) {
    const std::pair<QStringView, const std::optional<QString>*> all[] = {
        {u"Objects", &scrubbed.Objects}, {u"Differences", &scrubbed.Differences}, {u"Statistics", &scrubbed.Statistics},
        {u"Rules", &scrubbed.Rules},     {u"Output", &scrubbed.Output},
    };
    std::vector<Section> sections;
    for (const auto& [label, value] : all) {
        if (!IsBlank(*value))
            sections.push_back({label, (*value)->trimmed()});
    }
    return sections;
}

QString Head(const AssistantContext& scrubbed) {
    QString head = QStringLiteral("CONTEXT\n");
    head += QStringLiteral("Tool: ") + scrubbed.Tool.value_or(QString()) + u'\n';
    Line(head, u"Platform", scrubbed.Platform);
    Line(head, u"Dialect", scrubbed.Dialect);
    Line(head, u"Signed in as", scrubbed.SignedInAs);
    QStringList connection;
    if (!IsBlank(scrubbed.Server))
        connection << QStringLiteral("server ") + *scrubbed.Server;
    if (!IsBlank(scrubbed.Database))
        connection << QStringLiteral("database ") + *scrubbed.Database;
    if (!connection.isEmpty())
        head += QStringLiteral("Connection: ") + connection.join(QStringLiteral(", ")) + u'\n';
    Line(head, u"Target", scrubbed.Target);
    Line(head, u"Selection", scrubbed.Selection);
    return head;
}

// Writes the sections within what the head and tail leave, keeping room for
// every later section (at most SectionReserve each) while an earlier one is
// fitted.
QString BudgetedSections(const std::vector<Section>& sections, qsizetype head, qsizetype tail) {
    QString written;
    for (size_t i = 0; i < sections.size(); ++i) {
        qsizetype reserved = 0;
        for (size_t j = i + 1; j < sections.size(); ++j)
            reserved += std::min<qsizetype>(SectionReserve, sections[j].label.size() + sections[j].text.size() + 3);
        const Section& section = sections[i];
        const qsizetype room = ContextLimit - head - tail - written.size() - reserved - section.label.size() - 3;
        QString text;
        if (section.text.size() <= room)
            text = section.text;
        else if (room <= TrimNote.size())
            continue;
        else
            text = Fit(section.text, int(room));
        written += section.label.toString() + QStringLiteral(":\n") + text + u'\n';
    }
    return written;
}

}  // namespace

AssistantContext Scrub(const AssistantContext& context) {
    AssistantContext scrubbed;
    scrubbed.Tool = SecretScrubber::Scrub(context.Tool.value_or(QString()));
    scrubbed.Platform = ScrubbedField(context.Platform);
    scrubbed.Dialect = ScrubbedField(context.Dialect);
    scrubbed.SignedInAs = ScrubbedField(context.SignedInAs);
    scrubbed.Server = ScrubbedField(context.Server);
    scrubbed.Database = ScrubbedField(context.Database);
    scrubbed.Target = ScrubbedField(context.Target);
    scrubbed.Selection = ScrubbedField(context.Selection);
    scrubbed.Objects = ScrubbedField(context.Objects);
    scrubbed.Differences = ScrubbedField(context.Differences);
    scrubbed.Statistics = ScrubbedField(context.Statistics);
    scrubbed.Rules = ScrubbedField(context.Rules);
    scrubbed.Output = ScrubbedField(context.Output);
    return scrubbed;
}

void Line(QString& builder, QStringView label, const std::optional<QString>& value) {
    if (IsBlank(value))
        return;
    builder += label.toString() + QStringLiteral(": ") + value->trimmed() + u'\n';
}

QString Fit(const QString& text, int room) {
    if (text.size() <= room)
        return text;
    const qsizetype keep = std::max<qsizetype>(0, room - (TrimNote.size() + 1));
    const qsizetype last = std::min<qsizetype>(keep, text.size() - 1);
    const qsizetype lineEnd = text.lastIndexOf(u'\n', last);
    if (lineEnd > 0)
        return text.left(lineEnd) + u'\n' + TrimNote.toString();
    return TrimNote.toString();
}

QString ContextBlock(const AssistantContext& context, const std::optional<QString>& task) {
    const AssistantContext scrubbed = Scrub(context);
    const QString question = SecretScrubber::Scrub(task.value_or(QString())).trimmed();
    const QString head = Head(scrubbed);
    const QString tail = QStringLiteral("Task: ") + question + QStringLiteral("\nEND CONTEXT");
    QString block = head + BudgetedSections(Sections(scrubbed), head.size(), tail.size()) + tail;
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return block;
}

}  // namespace Vantrel::Assistant::AssistantPrompt
