/*
 * Turns the argument text of an assistant call into a JSON object and reads single members out of
 * it. Only text that is too long or is not JSON throws; a member that is missing or of the wrong
 * kind reads as none, which leaves the reply to the caller. The messages here word their sizes
 * with the same count formatter the actions use.
 */
#include "app/Actions/ActionArguments.h"

#include "Platform/Types/VantrelException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>

namespace Vantrel::App::Actions::VeilworkActions {

using Assistant::AssistantCall;

// ---- Arguments

QJsonObject Arguments(const AssistantCall& call) {
    // Measured before parsing, so an oversized text never reaches the parser. The size is in
    // UTF-16 units, so a character outside the basic plane counts as two.
    if (call.Arguments.size() > MaxArgumentChars) {
        throw VantrelException(QStringLiteral("The arguments of ") + call.Name + QStringLiteral(" are too long (") +
                               Count(call.Arguments.size(), QStringLiteral("character"), QStringLiteral("characters")) +
                               QStringLiteral("). Send at most ") +
                               Count(MaxArgumentChars, QStringLiteral("character"), QStringLiteral("characters")) +
                               QStringLiteral("."));
    }
    // Has to be caught here: wrapped in brackets, a blank text would be an empty array and fail
    // the check for exactly one value.
    if (call.Arguments.trimmed().isEmpty())
        return {};
    // Qt reads only an object or an array as a whole text: the arguments
    // are read as the one element of an array, so that any JSON value is
    // read, and two values or none are not JSON.
    QJsonParseError error;
    // {"a":1} is parsed as [{"a":1}], while 1,2 becomes [1,2], which parses without an error and
    // is refused for its size of 2.
    const QJsonDocument root = QJsonDocument::fromJson('[' + call.Arguments.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || root.array().size() != 1) {
        // The offset counts the bracket put in front, so one is taken off; max keeps an error at
        // the very start from reading as -1.
        const QString why = error.error != QJsonParseError::NoError
                                ? error.errorString() + QStringLiteral(" at character ") +
                                      QString::number(std::max(0, error.offset - 1))
                                : QStringLiteral("more than one value");
        throw VantrelException(QStringLiteral("The arguments of ") + call.Name + QStringLiteral(" are not JSON (") +
                               why + QStringLiteral("). Send them as one JSON object."));
    }
    const QJsonValue value = root.array().first();
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::optional<QString> Text(const QJsonObject& arguments, QLatin1StringView member) {
    const QJsonValue value = arguments.value(member);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<bool> Flag(const QJsonObject& arguments, QLatin1StringView member) {
    const QJsonValue value = arguments.value(member);
    if (value.isBool())
        return value.toBool();
    // Numbers, null and missing members end here, so 1 and 0 are not taken as true and false.
    if (!value.isString())
        return std::nullopt;
    const QString word = value.toString().trimmed();
    if (word.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString Count(int64_t n, const QString& one, const QString& many) {
    // The C locale leaves out group separators by default, and clearing its number options brings
    // them back: 65536 reads as 65,536. Only exactly 1 takes `one`, so 0 takes `many`.
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions({});
    return grouped.toString(static_cast<qlonglong>(n)) + u' ' + (n == 1 ? one : many);
}

}  // namespace Vantrel::App::Actions::VeilworkActions
