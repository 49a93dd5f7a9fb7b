/*
 * Reads UTF-8 JSON in one forward pass: the caller asks for the value it expects, and gets it or a
 * JsonReadException with line, column and path. The methods share one position (pos_, with line_
 * and lineStart_ for messages) and, for nesting, path_ and depth_. Next skips white space and
 * tells the kind of the coming value without consuming it; the scalar readers then take its bytes.
 * Open, AfterItem and Close do the bookkeeping of containers and must be used in that order. Input
 * is checked strictly, and Rules loosens only comments, commas at the end and the case of names.
 */
#include "Core/Json/JsonReader.h"

#include "Platform/Types/InvariantText.h"

#include <limits>

namespace Vantrel::Core::Json {

namespace {

// Decides how a name appears in an error path. Only ASCII letters, digits and underscores count,
// and a digit may not come first: "a1" is plain, "1a" and "a-b" are not.
bool IsPlainName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

bool IsWordByte(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

JsonReadException::JsonReadException(QString what, int32_t line, int32_t column, QString path)
        : VantrelException(std::move(what)), line_(line), column_(column), path_(std::move(path)) {}

JsonReader::JsonReader(const QByteArray& utf8, Rules rules)
        : text_(utf8), data_(text_.constData()), size_(text_.size()), rules_(rules) {
    // A byte order mark is stepped over. lineStart_ moves along with pos_, so the first real
    // character is still reported as column 1 (3 - 3 + 1).
    if (size_ >= 3 && uint8_t(data_[0]) == 0xEF && uint8_t(data_[1]) == 0xBB && uint8_t(data_[2]) == 0xBF)
        pos_ = lineStart_ = 3;
    if (size_ > rules_.MaxBytes)
        Fail(QStringLiteral("The text is longer than this file can be."));
}

QString JsonReader::PathMember(const QString& name) {
    if (IsPlainName(name))
        return QLatin1Char('.') + name;
    QString escaped = name;
    // Backslashes are doubled first; in the other order the backslash put before a quotation mark
    // would itself be doubled. The name it's becomes ['it\'s'].
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("['") + escaped + QStringLiteral("']");
}

bool JsonReader::Is(const QString& name, QStringView member) const {
    if (rules_.NamesIgnoreCase)
        return Platform::InvariantText::CompareIgnoreCase(name, member) == 0;
    return name == member;
}

void JsonReader::Fail(const QString& what) const { Fail(what, Here()); }

void JsonReader::Fail(const QString& what, const Mark& at) const {
    // The position is that of the mark, but the path is the one open at the moment of failure. It
    // starts at "$" and may read $.user['first name'].
    QString path = QStringLiteral("$");
    for (const QString& part : path_)
        path += part;
    // Columns start at 1 and count bytes, not characters: a two-byte letter earlier in the line
    // moves the column by two.
    throw JsonReadException(what, at.line, int32_t(at.pos - at.lineStart + 1), path);
}

void JsonReader::Advance() {
    // The caller must already know that a byte is there. Moving pos_ without this method would
    // leave line_ and lineStart_ behind and spoil later error positions. Only the line feed
    // counts, so CR LF is one line end.
    if (data_[pos_] == '\n') {
        ++line_;
        lineStart_ = pos_ + 1;
    }
    ++pos_;
}

// White space; when lenient also // line comments and /* block */ comments.
void JsonReader::SkipSpace() {
    while (pos_ < size_) {
        const char c = data_[pos_];
        // A slash as the very last byte cannot open a comment; it is left for the next method to
        // refuse.
        const bool comment = rules_.Lenient && c == '/' && pos_ + 1 < size_;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            Advance();
        } else if (comment && data_[pos_ + 1] == '/') {
            // The line feed itself is left for the next round, which takes it as white space.
            while (pos_ < size_ && data_[pos_] != '\n')
                Advance();
        } else if (comment && data_[pos_ + 1] == '*') {
            // Kept so that an unclosed comment is reported where it opens and not at the end of
            // the text.
            const Mark start = Here();
            Advance();
            Advance();
            while (true) {
                if (pos_ + 1 >= size_)
                    Fail(QStringLiteral("A comment is not closed."), start);
                if (data_[pos_] == '*' && data_[pos_ + 1] == '/') {
                    Advance();
                    Advance();
                    break;
                }
                Advance();
            }
        } else {
            break;
        }
    }
}

JsonReader::Kind JsonReader::Next() {
    SkipSpace();
    // The first byte is enough to choose a kind; whether the rest is valid is found out by the
    // method that reads it. The end of the text comes out as Kind::Other.
    switch (Peek()) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Flag;
    case 'n': return Kind::Null;
    default: return Peek() == '-' || (Peek() >= '0' && Peek() <= '9') ? Kind::Number : Kind::Other;
    }
}

void JsonReader::Expect(char c, const char* what) {
    if (Peek() != uint8_t(c))
        Fail(QString::fromLatin1(what));
    Advance();
}

void JsonReader::Literal(const char* word) {
    const Mark start = Here();
    for (const char* p = word; *p; ++p) {
        if (Peek() != uint8_t(*p))
            Fail(QStringLiteral("A value is not valid JSON."), start);
        Advance();
    }
    // Refuses a word that runs on, such as "nullx" or "true1", and reports it at its first letter.
    if (IsWordByte(Peek()))
        Fail(QStringLiteral("A value is not valid JSON."), start);
}

void JsonReader::End() {
    // Call this after the outermost value has been read; without it, text after that value would
    // go unnoticed.
    SkipSpace();
    if (pos_ < size_)
        Fail(QStringLiteral("Only white space may follow the value."));
}

// ---- containers

size_t JsonReader::Open(char bracket, const char* what) {
    SkipSpace();
    const Mark open = Here();
    // Counted before the bracket is taken: with MaxDepth 2, "[[[" fails at the third bracket.
    // Close takes the count back.
    if (++depth_ > rules_.MaxDepth)
        Fail(QStringLiteral("The JSON is nested too deeply."), open);
    Expect(bracket, what);
    SkipSpace();
    // The length of the path before items add their parts; the caller hands it to Close as `base`.
    return path_.size();
}

bool JsonReader::AfterItem(char close, const char* what) {
    SkipSpace();
    if (Peek() == ',') {
        Advance();
        SkipSpace();
        // In "[1,]" the comma is refused unless the rules are lenient. When lenient, true is
        // returned with the closing bracket next, so the caller must look for the bracket before
        // it reads another item.
        if (Peek() == uint8_t(close) && !rules_.Lenient)
            Fail(QStringLiteral("A value was expected after the comma."));
        return true;
    }
    if (Peek() != uint8_t(close))
        Fail(QString::fromLatin1(what));
    // The closing bracket is seen but not consumed; Close takes it.
    return false;
}

void JsonReader::Close(size_t base) {
    // Expects to stand on the closing bracket. Cutting the path back to `base` drops the parts of
    // the last item, so later errors name the right place.
    Advance();
    path_.resize(base);
    --depth_;
}

QString JsonReader::MemberName() {
    if (Peek() != '"')
        Fail(QStringLiteral("A member name in quotation marks was expected."));
    return String();
}

void JsonReader::Colon() {
    SkipSpace();
    Expect(':', "A colon was expected after the member name.");
    SkipSpace();
}

void JsonReader::Skip() {
    // Ignored values go through the same readers as wanted ones and the result is dropped, so
    // broken JSON is refused there too.
    switch (Next()) {
    case Kind::Object: Object([this](const QString&) { Skip(); }); break;
    case Kind::Array: Array([this] { Skip(); }); break;
    case Kind::String: String(); break;
    case Kind::Flag: Flag(); break;
    case Kind::Null: Null(); break;
    // Kind::Other ends up here as well: Number finds no digit and raises the error.
    default: Number(); break;
    }
}

bool JsonReader::Null() {
    // When the value is not null, only white space has been consumed. The optional readers rely on
    // this: after a false answer they stand on the first byte of the value.
    if (Next() != Kind::Null)
        return false;
    Literal("null");
    return true;
}

// ---- scalars

// The text of a number token as JSON writes numbers.
QByteArray JsonReader::Number() {
    const Mark start = Here();
    const qsizetype from = pos_;
    auto digits = [&] {
        const qsizetype first = pos_;
        while (Peek() >= '0' && Peek() <= '9')
            Advance();
        // False when no digit was found, which is how "-", "1." and "1e" are refused.
        return pos_ > first;
    };
    if (Peek() == '-')
        Advance();
    // A leading zero stands alone, so the whole part of a number never takes more digits after it.
    if (Peek() == '0')
        Advance();
    else if (!digits())
        Fail(QStringLiteral("A value is not valid JSON."), start);
    if (Peek() == '.') {
        Advance();
        if (!digits())
            Fail(QStringLiteral("A number is not valid JSON."), start);
    }
    if (Peek() == 'e' || Peek() == 'E') {
        Advance();
        if (Peek() == '+' || Peek() == '-')
            Advance();
        if (!digits())
            Fail(QStringLiteral("A number is not valid JSON."), start);
    }
    // A digit after the token (as in 01) is left to the caller's next step.
    const int next = Peek();
    // Catches what runs on from the number, such as "1x" or the second point in "1.2.3".
    if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '.' || next == '_')
        Fail(QStringLiteral("A value is not valid JSON."), start);
    return QByteArray(data_ + from, pos_ - from);
}

std::optional<int32_t> JsonReader::Int32() {
    if (Null())
        return std::nullopt;
    const Mark start = Here();
    if (Next() != Kind::Number)
        Fail(QStringLiteral("A whole number was expected."), start);
    const QByteArray text = Number();
    bool ok = false;
    // The longest value that fits, -2147483648, has 11 characters, so longer tokens are refused
    // unparsed. Eleven characters cannot overflow a qlonglong: 99999999999 is parsed and then
    // fails the range check.
    const qlonglong value = text.size() <= 11 ? text.toLongLong(&ok) : 0;
    // A fraction or an exponent is refused even when the value is whole, as in 1.0 or 1e3.
    if (!ok || text.contains('.') || text.contains('e') || text.contains('E') ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        Fail(QStringLiteral("A whole number from -2147483648 to 2147483647 was expected."), start);
    return int32_t(value);
}

std::optional<bool> JsonReader::Flag() {
    if (Null())
        return std::nullopt;
    if (Peek() == 't') {
        Literal("true");
        return true;
    }
    if (Peek() == 'f') {
        Literal("false");
        return false;
    }
    Fail(QStringLiteral("true or false was expected."));
}

std::optional<QString> JsonReader::Text() {
    if (Null())
        return std::nullopt;
    if (Peek() != '"')
        Fail(QStringLiteral("A text in quotation marks was expected."));
    return String();
}

unsigned JsonReader::Hex4(const Mark& start) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = Peek();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            Fail(QStringLiteral("A \\u escape needs four hexadecimal digits."), start);
        // Each digit moves the earlier ones up four bits: 00e9 gives 0, 0, 14 and then 14 * 16 + 9
        // = 233.
        value = value * 16 + digit;
        Advance();
    }
    return value;
}

// One UTF-8 encoded character of a string (checked: no overlong forms, no surrogates).
void JsonReader::Utf8(QString& out) {
    const Mark start = Here();
    const uint8_t lead = uint8_t(data_[pos_]);
    int extra;
    char32_t c;
    // The lead byte tells how many bytes follow. Continuation bytes, 0xC0, 0xC1 and those above
    // 0xF4 cannot begin a valid character and fall through to the error.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
    } else {
        Fail(QStringLiteral("The text is not valid UTF-8."), start);
    }
    Advance();
    for (int i = 0; i < extra; ++i) {
        if (pos_ >= size_ || (uint8_t(data_[pos_]) & 0xC0) != 0x80)
            Fail(QStringLiteral("The text is not valid UTF-8."), start);
        // Each further byte adds six bits: for C3 A9, 3 * 64 + 41 = 233, which is U+00E9.
        c = (c << 6) | (uint8_t(data_[pos_]) & 0x3F);
        Advance();
    }
    // The smallest value that needs this many bytes. A lower one is an overlong form: E0 80 80
    // would decode to 0 and is refused.
    const char32_t least = extra == 1 ? 0x80 : (extra == 2 ? 0x800 : 0x10000);
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        Fail(QStringLiteral("The text is not valid UTF-8."), start);
    // QString holds UTF-16, so a character above U+FFFF is stored as two units: U+1F600 as D83D
    // and DE00.
    if (c >= 0x10000) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

QString JsonReader::String() {
    // Must be entered on the opening quotation mark, which is skipped without a check. An unclosed
    // text is reported at this mark.
    const Mark start = Here();
    Advance();  // "
    QString out;
    while (true) {
        if (pos_ >= size_)
            Fail(QStringLiteral("A text is not closed."), start);
        const uint8_t c = uint8_t(data_[pos_]);
        if (c == '"') {
            Advance();
            return out;
        }
        // Raw line breaks fall under this rule too, so a text cannot run over several lines.
        if (c < 0x20)
            Fail(QStringLiteral("A text holds a control character that is not escaped."));
        if (c >= 0x80) {
            Utf8(out);
            continue;
        }
        if (c != '\\') {
            out.append(QChar(char16_t(c)));
            Advance();
            continue;
        }
        const Mark escape = Here();
        Advance();
        const int e = Peek();
        if (e < 0)
            Fail(QStringLiteral("A text is not closed."), start);
        Advance();
        switch (e) {
        case '"': out.append(u'"'); break;
        case '\\': out.append(u'\\'); break;
        case '/': out.append(u'/'); break;
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'n': out.append(u'\n'); break;
        case 'r': out.append(u'\r'); break;
        case 't': out.append(u'\t'); break;
        case 'u': {
            const unsigned unit = Hex4(escape);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                Fail(QStringLiteral("A \\u escape holds half a character."), escape);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (Peek() != '\\')
                    Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                Advance();
                if (Peek() != 'u')
                    Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                Advance();
                const unsigned low = Hex4(escape);
                if (low < 0xDC00 || low > 0xDFFF)
                    Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                out.append(QChar(char16_t(unit)));
                out.append(QChar(char16_t(low)));
            } else {
                out.append(QChar(char16_t(unit)));
            }
            break;
        }
        // Other letters, as in \x, are refused, also when the rules are lenient.
        default: Fail(QStringLiteral("A text holds an unknown escape."), escape);
        }
    }
}

}  // namespace Vantrel::Core::Json
