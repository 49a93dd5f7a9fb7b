// The arguments of an assistant's action call as the model may send them:
// reading them either refuses with a sentence, or gives an object whose
// members read as a text, a flag or none.

#include "Assistant/AssistantRecords.h"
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
