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

// Past the JSON white space from `at`.
size_t SkipBlanks(const QByteArray& utf8, size_t at) {
    while (at < size_t(utf8.size()) && (utf8[qsizetype(at)] == ' ' || utf8[qsizetype(at)] == '\t' ||
                                        utf8[qsizetype(at)] == '\n' || utf8[qsizetype(at)] == '\r'))
        ++at;
    return at;
}

// Where the value that starts at `at` ends, in a text already known to be
// valid JSON: past a string's closing quote, past the bracket that closes an
// object or array, or at the end of a number or word.
size_t ValueEnd(const QByteArray& utf8, size_t at) {
    const size_t size = size_t(utf8.size());
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; at < size; ++at) {
        const char c = utf8[qsizetype(at)];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                if (depth == 0)
                    return at + 1;
            }
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;  // the end of a number or word before the closing bracket
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            return at;
    }
    return at;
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
    // Valid JSON with an object at its root: its members are read off the
    // text itself, so each value other than a string shows as written.
    QStringList lines;
    const size_t start = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;  // the parser takes a byte-order mark
    size_t at = SkipBlanks(utf8, start) + 1;                          // past '{'
    for (;;) {
        at = SkipBlanks(utf8, at);
        if (utf8[qsizetype(at)] == '}')
            break;
        const size_t nameEnd = ValueEnd(utf8, at);
        const auto name =
            Json::parse(utf8.begin() + qsizetype(at), utf8.begin() + qsizetype(nameEnd)).get<std::string>();
        at = SkipBlanks(utf8, SkipBlanks(utf8, nameEnd) + 1);  // past ':'
        const size_t valueEnd = ValueEnd(utf8, at);
        const QByteArrayView raw(utf8.constData() + at, qsizetype(valueEnd - at));
        const QString shown = raw.front() == '"'
                                  ? QString::fromStdString(Json::parse(raw.begin(), raw.end()).get<std::string>())
                                  : QString::fromUtf8(raw);
        lines << QString::fromStdString(name) + QStringLiteral(": ") + shown;
        at = SkipBlanks(utf8, valueEnd);
        if (utf8[qsizetype(at)] == ',')
            ++at;
    }
    return lines.join(u'\n');
}

}  // namespace Vantrel::Desktop::ViewModels::AssistantBlocks
