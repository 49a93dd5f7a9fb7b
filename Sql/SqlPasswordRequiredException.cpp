#include "Sql/SqlPasswordRequiredException.h"

namespace Vantrel::Sql {

namespace {

QString MessageFor(const QString& server, const QString& userName, bool refused) {
    if (refused)
        return QStringLiteral("SQL Server refused the password for ") + userName + QStringLiteral(" on ") + server +
               QStringLiteral(". Enter it again.");
    return QStringLiteral("Enter the password for ") + userName + QStringLiteral(" on ") + server + QStringLiteral(".");
}

// std::nested_exception keeps whatever exception is being handled when it is
// made. These two are made so that the inner exception is exactly the one
// given: the first before main runs (when nothing is being handled), the
// second inside a handler of the given exception.
const std::nested_exception NoInner;

std::nested_exception NestedOf(std::exception_ptr inner) {
    if (!inner)
        return NoInner;
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        return std::nested_exception();
    }
}

}  // namespace

SqlPasswordRequiredException::SqlPasswordRequiredException(const QString& server, const QString& userName, bool refused,
                                                           std::exception_ptr inner)
        : VantrelException(MessageFor(server, userName, refused)),
          std::nested_exception(NestedOf(std::move(inner))),
          server_(server),
          userName_(userName),
          refused_(refused) {}

}  // namespace Vantrel::Sql
