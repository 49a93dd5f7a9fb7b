#include "Desktop/Assistant/ViewModels/AssistantBlocks.h"

#include <nlohmann/json.hpp>

namespace Vantrel::Desktop::ViewModels::AssistantBlocks {

namespace {

constexpr QStringView Fence = u"```";

// Deeper documents are shown as they came: argument objects are flat.
constexpr int MaxDepth = 64;

using Json = nlohmann::ordered_json;

bool TooDeep(const QByteArray& utf8) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if ((c == '{' || c == '[') && ++depth > MaxDepth)
            return true;
        else if (c == '}' || c == ']')
            --depth;
    }
    return false;
}

}  // namespace

std::vector<AssistantBlock> Split(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<AssistantBlock> blocks;
    std::vector<QString> prose;
    std::vector<QString> code;
    bool open = false;
    QString language;
    for (const QString& line : normal.split(u'\n')) {
        if (!open) {
            if (line.startsWith(Fence)) {
                AddProse(blocks, prose);
                open = true;
                code.clear();
                language = line.mid(Fence.size()).trimmed();
            } else {
                prose.push_back(line);
            }
        } else if (line.trimmed() == Fence) {
            blocks.push_back({true, language, QStringList(code.begin(), code.end()).join(u'\n')});
            open = false;
        } else {
            code.push_back(line);
        }
    }
    if (open)
        blocks.push_back({true, language, QStringList(code.begin(), code.end()).join(u'\n')});
    AddProse(blocks, prose);
    return blocks;
}

void AddProse(std::vector<AssistantBlock>& blocks, std::vector<QString>& lines) {
    const QString text = QStringList(lines.begin(), lines.end()).join(u'\n').trimmed();
    lines.clear();
    if (!text.isEmpty())
        blocks.push_back({false, QString(), text});
}

std::vector<AssistantSpan> Spans(const QString& text) {
    std::vector<AssistantSpan> spans;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(u'`', position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'`', open + 1);
        if (close < 0) {
            spans.push_back({false, text.mid(position)});
            break;
        }
        if (open > position)
            spans.push_back({false, text.mid(position, open - position)});
        if (close == open + 1)
            spans.push_back({false, QStringLiteral("``")});
        else
            spans.push_back({true, text.mid(open + 1, close - open - 1)});
        position = close + 1;
    }
    return spans;
}

QString ArgumentLines(const QString& arguments) {
    const QString source = arguments.trimmed().isEmpty() ? QStringLiteral("{}") : arguments;
    const QByteArray utf8 = source.toUtf8();
    if (TooDeep(utf8))
        return arguments;
    const Json root = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return arguments;
    QStringList lines;
    for (const auto& [name, value] : root.items()) {
        const std::string shown =
            value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace);
        lines << QString::fromStdString(name) + QStringLiteral(": ") + QString::fromStdString(shown);
    }
    return lines.join(u'\n');
}

}  // namespace Vantrel::Desktop::ViewModels::AssistantBlocks
