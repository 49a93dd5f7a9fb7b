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

TdsProtocolException::TdsProtocolException(QString detail)
        : TdsException(QStringLiteral("The SQL Server connection received data it could not understand (%1), so the "
                                      "connection was closed. Check that the server is SQL Server, then open a new "
                                      "connection and try again.")
                           .arg(detail),
                       true),
          detail_(std::move(detail)) {}

SqlException::SqlException(std::vector<SqlError> errors, bool leavesConnectionUnusable)
        : TdsException(JoinMessages(errors), leavesConnectionUnusable), errors_(std::move(errors)) {}

SqlException::SqlException(std::vector<SqlError> errors, const QString& addition, bool leavesConnectionUnusable)
        : TdsException(JoinMessages(errors) + QLatin1Char('\n') + addition, leavesConnectionUnusable),
          errors_(std::move(errors)) {}

}  // namespace Vantrel::Platform::Tds
