#pragma once
// Writes JSON indented by two blanks a level, a member or element to a line,
// a blank after each colon, line feeds, no line feed at the end; an empty
// object or array as {} or []. Strings are quoted by the file's own rules
// (JsonText). The caller opens and closes the containers and names the
// members in the order they are written.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

namespace Vantrel::Core::Json {

class JsonWriter {
public:
    using Quoting = QByteArray (*)(const QString& text);
    explicit JsonWriter(Quoting quote) : quote_(quote) {}

    // The text written so far; the writer is empty afterwards.
    QByteArray Take() { return std::move(out_); }

    // '{' or '['.
    void Open(char bracket);
    // '}' or ']'.
    void Close(char bracket);
    // Starts a member: the separator, the line break and the name.
    void Name(const QString& name);
    // Starts an array element.
    void Element() { Next(); }

    void Text(const QString& text) { Raw(quote_(text)); }
    void Number(int64_t value) { Raw(QByteArray::number(static_cast<qlonglong>(value))); }
    void Flag(bool value) { Raw(value ? "true" : "false"); }
    void Null() { Raw("null"); }

private:
    void Raw(const QByteArray& text) {
        out_ += text;
        first_ = false;
    }
    void Next();
    void NewLine();

    Quoting quote_;
    QByteArray out_;
    int depth_ = 0;
    bool first_ = true;
};

}  // namespace Vantrel::Core::Json
