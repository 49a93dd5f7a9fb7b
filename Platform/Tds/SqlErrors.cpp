#include "Platform/Tds/SqlErrors.h"

namespace Vantrel::Platform::Tds {

namespace {
QString JoinMessages(const std::vector<SqlError>& errors) {
    QString text;
    for (const auto& e : errors) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += e.Message;
    }
    if (text.isEmpty())
        text = QStringLiteral("The server reported an error without a message.");
    return text;
}
}  // namespace

SqlException::SqlException(std::vector<SqlError> errors)
        : TdsException(JoinMessages(errors)), errors_(std::move(errors)) {}

}  // namespace Vantrel::Platform::Tds
