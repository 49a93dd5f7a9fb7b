#include "Core/Diagnostics/SecretScrubber.h"

#include <QRegularExpression>

#include <array>

namespace Vantrel::Core::Diagnostics::SecretScrubber {
namespace {

// One pattern and its replacement text. In the replacement, ${name} stands
// for what the named group matched; every other character stands for itself.
struct Rule {
    QRegularExpression regex;
    QString replacement;
};

// The Unicode classes the patterns mean by \s and \w: white space is the
// separators (Z) with tab, line feed, vertical tab, form feed, carriage
// return and next line; word characters are letters, non-spacing marks,
// decimal digits and connector punctuation. The engine's own \w would also
// take other numbers (such as "²"), so that a key written right after one
// would no longer start at a word boundary and would escape scrubbing.
constexpr const char16_t* SpaceSet = u"\\t-\\r\\x{85}\\p{Z}";
constexpr const char16_t* WordSet = u"\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}";

// Writes \s, \w and \b of a pattern out as those classes (inside a
// bracketed class, as their members).
QString WithUnicodeClasses(const QString& pattern) {
    const QString space = QString::fromUtf16(SpaceSet);
    const QString word = QString::fromUtf16(WordSet);
    const QString wordClass = u'[' + word + u']';
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u's')
                out += inClass ? space : u'[' + space + u']';
            else if (next == u'w')
                out += inClass ? word : wordClass;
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

Rule MakeRule(const char16_t* pattern, const char16_t* replacement, QRegularExpression::PatternOptions options) {
    Rule rule{QRegularExpression(WithUnicodeClasses(QString::fromUtf16(pattern)),
                                 options | QRegularExpression::UseUnicodePropertiesOption),
              QString::fromUtf16(replacement)};
    Q_ASSERT(rule.regex.isValid());
    rule.regex.optimize();  // compile now, once for the process
    return rule;
}

constexpr auto IgnoreCase = QRegularExpression::CaseInsensitiveOption;
constexpr auto SingleLine = QRegularExpression::DotMatchesEverythingOption;
constexpr auto NoOptions = QRegularExpression::NoPatternOption;

const std::array<Rule, 6>& SecretRules() {
    static const std::array<Rule, 6> rules{
        // Authorization header: name and separator stay.
        MakeRule(uR"re((?<name>\bAuthorization\s*[:=]\s*)(?:Bearer\s+|Basic\s+)?[^\s,;]+)re", u"${name}***",
                 IgnoreCase),
        // Bearer token.
        MakeRule(uR"re(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)re", u"Bearer ***", IgnoreCase),
        // JSON web token; case matters.
        MakeRule(uR"re(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re", u"***", NoOptions),
        // Password in a URL's user information.
        MakeRule(uR"re((?<start>://[^/\s:@]+:)[^@\s/]+@)re", u"${start}***@", NoOptions),
        // Secret-named JSON property with a string value.
        MakeRule(
            uR"re("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)"\s*:\s*"(?:[^"\\]|\\.)*")re",
            uR"re("${key}":"***")re", IgnoreCase),
        // key=value pairs of connection strings, query strings and signatures.
        MakeRule(
            uR"re((?<key>\b(?:password|pwd|account\s?key|shared\s?access\s?key|shared\s?access\s?signature|client\s?secret|client_secret|access\s?token|access_token|refresh\s?token|refresh_token|id_token|api\s?key|api_key|token|secret|sig|code)\s*=\s*)(?:"[^"]*"|'[^']*'|[^;\s&"',]+))re",
            u"${key}***", IgnoreCase),
    };
    return rules;
}

const std::array<Rule, 3>& SqlValueRules() {
    static const std::array<Rule, 3> rules{
        MakeRule(uR"re(The duplicate key value is \(.*\)\.)re", u"The duplicate key value is (...).", SingleLine),
        MakeRule(uR"re(Truncated value: '.*'\.)re", u"Truncated value: '...'.", SingleLine),
        MakeRule(uR"re(converting the (?<type>\w+) value '.*' to)re", u"converting the ${type} value '...' to",
                 SingleLine),
    };
    return rules;
}

// The replacement for one match: ${name} expanded, everything else literal.
void AppendReplacement(QString& out, const QString& replacement, const QRegularExpressionMatch& match) {
    qsizetype i = 0;
    const qsizetype n = replacement.size();
    while (i < n) {
        if (replacement[i] == u'$' && i + 1 < n && replacement[i + 1] == u'{') {
            const qsizetype close = replacement.indexOf(u'}', i + 2);
            if (close > 0) {
                out += match.capturedView(replacement.mid(i + 2, close - i - 2));
                i = close + 1;
                continue;
            }
        }
        out += replacement[i];
        ++i;
    }
}

// Replaces every non-overlapping match, scanning from start to end.
QString ReplaceAll(const QString& text, const Rule& rule) {
    QRegularExpressionMatchIterator it = rule.regex.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        AppendReplacement(out, rule.replacement, match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The regular-expression engine refuses to match text that is not valid
// UTF-16, which would let a secret beside a broken surrogate through
// unscrubbed. Lone surrogates become U+FFFD first.
QString WithValidSurrogates(const QString& text) {
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool lone = false;
        if (c.isHighSurrogate())
            lone = !(i + 1 < n && text[i + 1].isLowSurrogate());
        else if (c.isLowSurrogate())
            lone = !(i > 0 && text[i - 1].isHighSurrogate());
        if (lone && out.isNull()) {
            out = text;
        }
        if (lone)
            out[i] = QChar::ReplacementCharacter;
    }
    return out.isNull() ? text : out;
}

}  // namespace

QString Scrub(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("");
    QString result = WithValidSurrogates(text);
    for (const Rule& rule : SecretRules())
        result = ReplaceAll(result, rule);
    return WithoutSqlValues(result);
}

QString WithoutSqlValues(const QString& text) {
    QString result = WithValidSurrogates(text);
    for (const Rule& rule : SqlValueRules())
        result = ReplaceAll(result, rule);
    return result;
}

}  // namespace Vantrel::Core::Diagnostics::SecretScrubber
