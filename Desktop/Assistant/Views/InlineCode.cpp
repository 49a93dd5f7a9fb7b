#include "Desktop/Assistant/Views/InlineCode.h"

#include "Desktop/Assistant/ViewModels/AssistantBlocks.h"

namespace Vantrel::Desktop::Views {

namespace {

// A family name inside a quoted CSS value: only what a family name holds.
QString FamilyList(const QString& family) {
    QStringList names;
    for (const QString& name : family.split(u',')) {
        QString clean;
        for (const QChar c : name.trimmed()) {
            if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
                clean += c;
        }
        if (!clean.isEmpty())
            names << u'\'' + clean + u'\'';
    }
    names << QStringLiteral("monospace");
    return names.join(QStringLiteral(", "));
}

}  // namespace

bool InlineCode::hasCode(const QString& text) {
    for (const ViewModels::AssistantSpan& span : ViewModels::AssistantBlocks::Spans(text)) {
        if (span.IsCode)
            return true;
    }
    return false;
}

QString InlineCode::html(const QString& text, const QColor& background, const QString& family) {
    const QString codeStyle = QStringLiteral("font-family: ") + FamilyList(family) +
                              QStringLiteral("; background-color: ") + background.name(QColor::HexRgb) + u';';
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const ViewModels::AssistantSpan& span : ViewModels::AssistantBlocks::Spans(text)) {
        const QString escaped = span.Text.toHtmlEscaped();
        if (span.IsCode)
            html += QStringLiteral("<span style=\"") + codeStyle + QStringLiteral("\">") + escaped +
                    QStringLiteral("</span>");
        else
            html += escaped;
    }
    return html + QStringLiteral("</span>");
}

}  // namespace Vantrel::Desktop::Views
