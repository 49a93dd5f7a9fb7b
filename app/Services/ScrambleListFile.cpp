#include "app/Services/ScrambleListFile.h"

#include "Core/Json/JsonText.h"
#include "Veilwork/ChoicesJson.h"

namespace Vantrel::App::Services::ScrambleListFile {
namespace {

using Core::Json::JsonReader;
namespace ChoicesJson = Veilwork::ChoicesJson;

// Deeper documents are refused before they are built (the format is six deep).
constexpr int MaxDepth = 32;

}  // namespace

QByteArray Write(const std::vector<SavedScramble>& scrambles, const ScrambleDefaults& defaults) {
    Core::Json::JsonWriter out(&Core::Json::JsonText::Quote);
    out.Open('{');
    out.Name(QStringLiteral("scrambles"));
    ChoicesJson::Write(out, scrambles);
    out.Name(QStringLiteral("scramble"));
    ChoicesJson::Write(out, defaults);
    out.Close('}');
    return out.Take();
}

Contents Read(QByteArrayView bytes) {
    if (bytes.size() > MaxSize)
        throw ScrambleListFormatException(
            QStringLiteral("The list of scrambles cannot be read: the file is too long."));
    // A zero byte ends the text: a file that a crash left padded with zero
    // bytes still reads. (Inside a text it is refused all the same.)
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    try {
        JsonReader in(QByteArray::fromRawData(bytes.data(), bytes.size()), {.MaxBytes = MaxSize, .MaxDepth = MaxDepth});
        Contents contents;
        if (!in.Null())
            ChoicesJson::Read(in, contents);
        in.End();
        return contents;
    } catch (const Core::Json::JsonReadException& e) {
        throw ScrambleListFormatException(
            QStringLiteral("The list of scrambles cannot be read at %1 (line %2, column %3): %4")
                .arg(e.Path())
                .arg(e.Line())
                .arg(e.Column())
                .arg(e.Message()));
    }
}

}  // namespace Vantrel::App::Services::ScrambleListFile
