// The arguments of an assistant's action call as the model may send them:
// reading them either refuses with a sentence, or gives an object whose
// members read as a text, a flag or none; shown as lines, they give one
// line per member or the text as it came. Inputs reach past the reader's
// limit of 65,536 characters: tools/fuzz gives this target a larger cap than
// libFuzzer's 4,096 bytes, and a seed (past-the-limit.json) stands one
// character past the limit, so that mutations cross it both ways.

#include "Assistant/AssistantRecords.h"
#include "Desktop/Assistant/ViewModels/AssistantBlocks.h"
#include "Platform/Types/VantrelException.h"
#include "app/Actions/VeilworkActions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Actions = Vantrel::App::Actions::VeilworkActions;
    const Vantrel::Assistant::AssistantCall call{
        QStringLiteral("c1"), QStringLiteral("tick_table"),
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))};
    const QString lines = Vantrel::Desktop::ViewModels::AssistantBlocks::ArgumentLines(call.Arguments);
    if (lines.size() > 2 * call.Arguments.size() + 2)
        std::abort();
    try {
        const QJsonObject arguments = Actions::Arguments(call);
        const std::optional<QString> table = Actions::Text(arguments, QLatin1StringView("table"));
        if (table && (table->isEmpty() || *table != table->trimmed()))
            std::abort();
        Actions::Flag(arguments, QLatin1StringView("ticked"));
    } catch (const Vantrel::VantrelException& failure) {
        if (!failure.Message().endsWith(u'.'))
            std::abort();
    }
    return 0;
}
