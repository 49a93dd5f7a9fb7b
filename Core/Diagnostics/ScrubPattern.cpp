#include "Core/Diagnostics/ScrubPattern.h"

#include "Core/CHandle.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <stdexcept>

namespace Vantrel::Core::Diagnostics {
namespace {

// The Unicode classes the patterns mean by \s and \w: white space is the
// separators (Z) with tab, line feed, vertical tab, form feed, carriage
// return and next line; word characters are letters, non-spacing marks,
// decimal digits and connector punctuation. The engine's own \w would also
// take other numbers (such as "²"), so that a key written right after one
// would no longer start at a word boundary and would escape scrubbing.
constexpr QStringView SpaceSet = u"\\t-\\r\\x{85}\\p{Z}";
constexpr QStringView WordSet = u"\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}";

// Writes \s, \w and \b of a pattern out as those classes (inside a
// bracketed class, as their members).
QString WithUnicodeClasses(QStringView pattern) {
    const QString wordClass = u'[' + WordSet.toString() + u']';
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u's')
                out += inClass ? SpaceSet.toString() : u'[' + SpaceSet.toString() + u']';
            else if (next == u'w')
                out += inClass ? WordSet.toString() : wordClass;
            else if (next == u'b' && !inClass)
                out += QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(wordClass);
            else
                out += c + QString(next);
            continue;
        }
        if (c == u'[' && !inClass) {
            inClass = true;
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']')  // a leading "]" is a member
                out += pattern[++i];
            continue;
        }
        if (c == u']' && inClass)
            inClass = false;
        out += c;
    }
    return out;
}

using CompileContext = CHandle<pcre2_compile_context, pcre2_compile_context_free>;
using MatchContext = CHandle<pcre2_match_context, pcre2_match_context_free>;
using MatchData = CHandle<pcre2_match_data, pcre2_match_data_free>;

// Backtracking frames of the interpreter live on the heap; a match that needs
// more than this gives up (and the text is withheld) instead of exhausting
// the process's memory.
constexpr uint32_t HeapLimitKib = 256 * 1024;

PCRE2_SPTR Units(QStringView text) { return reinterpret_cast<PCRE2_SPTR>(text.utf16()); }

}  // namespace

struct ScrubPattern::Compiled {
    CHandle<pcre2_code, pcre2_code_free> code;
    uint32_t matchLimit = 0;

    // One match from `offset`: the JIT first, the interpreter where the JIT
    // ran out of stack. Returns the engine's answer: > 0 for a match,
    // PCRE2_ERROR_NOMATCH, or another negative value where it gave up.
    int Match(QStringView text, size_t offset, pcre2_match_data* data, pcre2_match_context* context) const {
        const int rc =
            pcre2_match(code.get(), Units(text), size_t(text.size()), offset, PCRE2_NO_UTF_CHECK, data, context);
        if (rc != PCRE2_ERROR_JIT_STACKLIMIT)
            return rc;
        return pcre2_match(code.get(), Units(text), size_t(text.size()), offset, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT,
                           data, context);
    }
};

ScrubPattern::ScrubPattern(QStringView pattern, QStringView replacement, uint32_t options, uint32_t matchLimit)
        : compiled_(std::make_unique<Compiled>()) {
    const CompileContext context(pcre2_compile_context_create(nullptr));
    if (!context)
        throw std::bad_alloc();
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);  // the dot stops at a line feed only

    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & SingleLine)
        flags |= PCRE2_DOTALL;
    const QString expanded = WithUnicodeClasses(pattern);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled_->code.reset(
        pcre2_compile(Units(expanded), size_t(expanded.size()), flags, &error, &errorOffset, context.get()));
    if (!compiled_->code)
        throw std::invalid_argument("A scrubber pattern does not compile.");
    pcre2_jit_compile(compiled_->code.get(), PCRE2_JIT_COMPLETE);  // where the JIT is missing, the interpreter runs
    compiled_->matchLimit = matchLimit;

    // The replacement as pieces: literal runs and named groups.
    qsizetype i = 0;
    QString literal;
    while (i < replacement.size()) {
        if (replacement[i] == u'$' && i + 1 < replacement.size() && replacement[i + 1] == u'{') {
            const qsizetype close = replacement.indexOf(u'}', i + 2);
            if (close > 0) {
                const QString name = replacement.mid(i + 2, close - i - 2).toString();
                if (!literal.isEmpty())
                    replacement_.push_back({std::exchange(literal, QString()), -1});
                const int group = pcre2_substring_number_from_name(compiled_->code.get(), Units(name));
                if (group > 0)
                    replacement_.push_back({QString(), group});  // an unknown name stands for nothing
                i = close + 1;
                continue;
            }
        }
        literal += replacement[i];
        ++i;
    }
    if (!literal.isEmpty())
        replacement_.push_back({literal, -1});
}

ScrubPattern::~ScrubPattern() = default;
ScrubPattern::ScrubPattern(ScrubPattern&&) noexcept = default;
ScrubPattern& ScrubPattern::operator=(ScrubPattern&&) noexcept = default;

QString ScrubPattern::ReplaceAll(const QString& text) const {
    if (!text.isValidUtf16())
        return Withheld.toString();  // the engine cannot read it, so nothing of it is checked
    const MatchData data(pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
    const MatchContext context(pcre2_match_context_create(nullptr));
    if (!data || !context)
        return Withheld.toString();
    pcre2_set_heap_limit(context.get(), HeapLimitKib);
    if (compiled_->matchLimit > 0)
        pcre2_set_match_limit(context.get(), compiled_->matchLimit);

    const QStringView subject(text);
    const size_t length = size_t(text.size());
    QString out;
    bool matched = false;
    size_t last = 0;    // the end of the last match: what lies before it is written out
    size_t offset = 0;  // where the next search starts
    while (offset <= length) {
        const int rc = compiled_->Match(subject, offset, data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            out += subject.mid(qsizetype(last), qsizetype(offset - last));
            out += Withheld;
            return out;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const size_t start = ovector[0];
        const size_t end = ovector[1];
        matched = true;
        out += subject.mid(qsizetype(last), qsizetype(start - last));
        for (const Piece& piece : replacement_) {
            if (piece.group < 0) {
                out += piece.text;
            } else if (ovector[2 * piece.group] != PCRE2_UNSET) {
                const size_t from = ovector[2 * piece.group];
                out += subject.mid(qsizetype(from), qsizetype(ovector[2 * piece.group + 1] - from));
            }
        }
        last = end;
        offset = end;
        if (end == start) {  // an empty match: the next search starts one character on
            if (end >= length)
                break;
            offset = end + (subject[qsizetype(end)].isHighSurrogate() && end + 1 < length ? 2 : 1);
        }
    }
    if (!matched)
        return text;
    out += subject.mid(qsizetype(last));
    return out;
}

}  // namespace Vantrel::Core::Diagnostics
