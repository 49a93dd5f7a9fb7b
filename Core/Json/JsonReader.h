#pragma once
// A reader of JSON from UTF-8 bytes that hands values straight to the code
// reading them, one at a time, and keeps where it is for messages: the line
// and the byte column (both from 1) and the JSON path of the member being
// read ($.tables['dbo.People'].columns).
//
// It is a parser of outside input: it bounds the text's size and the nesting
// depth (unknown members included), checks UTF-8 and escapes, and fails with
// a JsonReadException at the first fault. What else it accepts is a file
// format's choice (Rules): comments (line and block) and a trailing comma
// after the last member or element, and member names in any letter case.
//
// Reading a value: look at the next one (Next, Null), then take it (Text,
// Int32, Flag, Object, Array) or pass over it (Skip). Object() hands each
// member's name to a callback that reads the member's value.

#include "Platform/Types/VantrelException.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Core::Json {

// Where and why a JSON text could not be read.
class JsonReadException : public VantrelException {
public:
    JsonReadException(QString what, int32_t line, int32_t column, QString path);
    int32_t Line() const { return line_; }      // from 1
    int32_t Column() const { return column_; }  // UTF-8 bytes from the line's start, from 1
    // The JSON path of the member or element being read ("$" for the root).
    const QString& Path() const { return path_; }

private:
    int32_t line_;
    int32_t column_;
    QString path_;
};

class JsonReader {
public:
    struct Rules {
        // The largest text read, in bytes.
        qsizetype MaxBytes = 0;
        // The deepest nesting of objects and arrays read.
        int MaxDepth = 0;
        // Comments and a trailing comma before a closing bracket or brace.
        bool Lenient = false;
        // Member names match ignoring letter case (ordinal, invariant).
        bool NamesIgnoreCase = false;
    };

    // What the next value is.
    enum class Kind { Object, Array, String, Number, Flag, Null, Other };

    // Over `utf8` (a leading byte-order mark is skipped); fails when the text
    // is longer than the rules allow.
    JsonReader(const QByteArray& utf8, Rules rules);

    // Skips white space (and comments, when lenient) before the next value.
    Kind Next();
    // Takes a null when one is next.
    bool Null();
    // Reads an object, handing each member's name to `member(name)`, which
    // reads the member's value (or skips it).
    template <class Member>
    void Object(Member&& member);
    // Reads an array, calling `element()` for each element, which reads it.
    template <class Element>
    void Array(Element&& element);
    // Reads any value for its syntax only.
    void Skip();

    // A text in quotation marks; null gives none.
    std::optional<QString> Text();
    // A whole number from -2147483648 to 2147483647 (no fraction or
    // exponent); null gives none.
    std::optional<int32_t> Int32();
    // true or false; null gives none.
    std::optional<bool> Flag();

    // After the root value: only white space (and comments, when lenient) may follow.
    void End();

    // Whether a member name read is the member `member` by the rules.
    bool Is(const QString& name, QStringView member) const;

    // Fails at the next value, naming the member being read.
    [[noreturn]] void Fail(const QString& what) const;

    // A JSON path member: ".name" for a plain name, "['any name']" otherwise.
    static QString PathMember(const QString& name);

private:
    struct Mark {
        qsizetype pos;
        int32_t line;
        qsizetype lineStart;
    };

    [[noreturn]] void Fail(const QString& what, const Mark& at) const;
    Mark Here() const { return {pos_, line_, lineStart_}; }
    int Peek() const { return pos_ < size_ ? uint8_t(data_[pos_]) : -1; }
    void Advance();
    void SkipSpace();
    void Expect(char c, const char* what);
    void Literal(const char* word);
    // Opens a container (one level deeper) and returns where the path stood.
    size_t Open(char bracket, const char* what);
    // After a member or element: a comma, or the closing bracket; true for a comma.
    bool AfterItem(char close, const char* what);
    void Close(size_t base);
    // A member's name in quotation marks; then Colon() takes the colon.
    QString MemberName();
    void Colon();
    QByteArray Number();
    unsigned Hex4(const Mark& start);
    void Utf8(QString& out);
    QString String();

    QByteArray text_;  // keeps the bytes alive
    const char* data_;
    qsizetype size_;
    Rules rules_;
    qsizetype pos_ = 0;
    int32_t line_ = 1;
    qsizetype lineStart_ = 0;
    int depth_ = 0;
    std::vector<QString> path_;
};

template <class Member>
void JsonReader::Object(Member&& member) {
    const size_t base = Open('{', "An object was expected.");
    while (Peek() != '}') {
        const QString name = MemberName();
        path_.resize(base);
        path_.push_back(PathMember(name));
        Colon();
        member(name);
        if (!AfterItem('}', "A comma or a closing brace was expected."))
            break;
    }
    Close(base);
}

template <class Element>
void JsonReader::Array(Element&& element) {
    const size_t base = Open('[', "An array was expected.");
    for (int index = 0; Peek() != ']'; ++index) {
        path_.resize(base);
        path_.push_back(QLatin1Char('[') + QString::number(index) + QLatin1Char(']'));
        element();
        if (!AfterItem(']', "A comma or a closing bracket was expected."))
            break;
    }
    Close(base);
}

}  // namespace Vantrel::Core::Json
