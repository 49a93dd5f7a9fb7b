#include "Core/Json/JsonWriter.h"

namespace Vantrel::Core::Json {

void JsonWriter::Open(char bracket) {
    out_ += bracket;
    ++depth_;
    first_ = true;
}

void JsonWriter::Close(char bracket) {
    --depth_;
    if (!first_)
        NewLine();
    out_ += bracket;
    first_ = false;
}

void JsonWriter::Name(const QString& name) {
    Next();
    out_ += quote_(name);
    out_ += ": ";
}

void JsonWriter::Next() {
    if (!first_)
        out_ += ',';
    NewLine();
}

void JsonWriter::NewLine() {
    out_ += '\n';
    out_ += QByteArray(depth_ * 2, ' ');
}

}  // namespace Vantrel::Core::Json
