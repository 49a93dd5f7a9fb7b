// Project files from any bytes: the reader either gives a project or a
// VeilworkProjectException, and a project it gives writes back to a text that
// reads as the same project.

#include "Veilwork/VeilworkProject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Vantrel::Veilwork::VeilworkProject;
    using Vantrel::Veilwork::VeilworkProjectException;
    const QString path = QStringLiteral("/fuzz/input.veilwork.json");
    try {
        const VeilworkProject project =
            VeilworkProject::ParseBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), path);
        const QString text = VeilworkProject::ToJson(project.Target, project.Options);
        const VeilworkProject again = VeilworkProject::Parse(text, path);
        if (VeilworkProject::ToJson(again.Target, again.Options) != text || again.Target != project.Target)
            std::abort();
    } catch (const VeilworkProjectException& e) {
        if (e.Reason().isEmpty() || (e.Line() && (*e.Line() < 1 || !e.Column() || *e.Column() < 1)))
            std::abort();
    }
    return 0;
}
