#include "Core/Diagnostics/SecretScrubber.h"

#include "Core/Diagnostics/ScrubPattern.h"

#include <array>

namespace Vantrel::Core::Diagnostics::SecretScrubber {
namespace {

constexpr auto IgnoreCase = ScrubPattern::IgnoreCase;
constexpr auto SingleLine = ScrubPattern::SingleLine;
constexpr auto NoOptions = ScrubPattern::NoOptions;

const std::array<ScrubPattern, 7>& SecretRules() {
    static const std::array<ScrubPattern, 7> rules{
        // Authorization header: name and separator stay.
        ScrubPattern(uR"re((?<name>\bAuthorization\s*[:=]\s*)(?:Bearer\s+|Basic\s+)?[^\s,;]+)re", u"${name}***",
                     IgnoreCase),
        // Bearer token.
        ScrubPattern(uR"re(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)re", u"Bearer ***", IgnoreCase),
        // JSON web token; case matters.
        ScrubPattern(uR"re(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re", u"***", NoOptions),
        // API keys of the model providers, wherever they stand: Anthropic's
        // "sk-ant-api03-..." and OpenAI's "sk-proj-...", "sk-svcacct-...",
        // "sk-admin-..." and older "sk-..." keys, each "sk-" and a run of at
        // least 20 URL-safe characters holding a capital or a digit (a run of
        // lower-case words after "sk-" is prose). Case matters. The possessive
        // runs keep the match linear on a run of any length.
        ScrubPattern(uR"re((?<!\w)sk-(?=[a-z_-]*+[A-Z0-9])[A-Za-z0-9_-]{20,}+)re", u"***", NoOptions),
        // Password in a URL's user information.
        ScrubPattern(uR"re((?<start>://[^/\s:@]+:)[^@\s/]+@)re", u"${start}***@", NoOptions),
        // Secret-named JSON property with a string value. The string is
        // written unrolled and possessive, "[^"\\]*+(?:\\.[^"\\]*+)*+", which
        // matches exactly what "(?:[^"\\]|\\.)*" does (the way through a JSON
        // string is unique) without a backtracking frame for every character.
        ScrubPattern(
            uR"re("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)"\s*:\s*"[^"\\]*+(?:\\.[^"\\]*+)*+")re",
            uR"re("${key}":"***")re", IgnoreCase),
        // key=value pairs of connection strings, query strings and signatures.
        ScrubPattern(
            uR"re((?<key>\b(?:password|pwd|account\s?key|shared\s?access\s?key|shared\s?access\s?signature|client\s?secret|client_secret|access\s?token|access_token|refresh\s?token|refresh_token|id_token|api\s?key|api_key|token|secret|sig|code)\s*=\s*)(?:"[^"]*"|'[^']*'|[^;\s&"',]+))re",
            u"${key}***", IgnoreCase),
    };
    return rules;
}

const std::array<ScrubPattern, 3>& SqlValueRules() {
    static const std::array<ScrubPattern, 3> rules{
        ScrubPattern(uR"re(The duplicate key value is \(.*\)\.)re", u"The duplicate key value is (...).", SingleLine),
        ScrubPattern(uR"re(Truncated value: '.*'\.)re", u"Truncated value: '...'.", SingleLine),
        ScrubPattern(uR"re(converting the (?<type>\w+) value '.*' to)re", u"converting the ${type} value '...' to",
                     SingleLine),
    };
    return rules;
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
    for (const ScrubPattern& rule : SecretRules())
        result = rule.ReplaceAll(result);
    return WithoutSqlValues(result);
}

QString WithoutSqlValues(const QString& text) {
    QString result = WithValidSurrogates(text);
    for (const ScrubPattern& rule : SqlValueRules())
        result = rule.ReplaceAll(result);
    return result;
}

}  // namespace Vantrel::Core::Diagnostics::SecretScrubber
