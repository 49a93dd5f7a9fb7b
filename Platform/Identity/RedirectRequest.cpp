/*
 * Reads the request line of a browser's redirect and picks four known parameters out of its query.
 * Parse checks the form of the line first, then passes each known parameter to Assign, which
 * decodes and stores it. One bad value refuses the whole request, so a caller never gets a
 * half-read answer.
 */
#include "Platform/Identity/RedirectRequest.h"

#include <QList>

namespace Vantrel::Platform::Identity::RedirectRequestParser {
namespace {

bool Assign(std::optional<QString>& slot, const QByteArray& raw) {
    // An empty value fills the slot too, so "code=&code=x" is refused.
    if (slot)
        return false;  // named twice
    QByteArray value = raw;
    // Done before percent-decoding so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    value.replace('+', ' ');
    value = QByteArray::fromPercentEncoding(value);
    // The limit counts decoded bytes, not characters.
    if (value.size() > MaxValueLength)
        return false;
    slot = QString::fromUtf8(value);
    return true;
}

}  // namespace

std::optional<RedirectRequest> Parse(const QByteArray& head) {
    if (head.size() > MaxHeadBytes)
        return std::nullopt;
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1."))
        return std::nullopt;
    const QByteArray& target = parts[1];
    for (const char c : target) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return std::nullopt;
    }
    RedirectRequest request;
    const qsizetype question = target.indexOf('?');
    request.Path = question < 0 ? target : target.left(question);
    // Without a query only Path is set, so IsAnswer is false.
    if (question < 0)
        return request;
    QByteArray query = target.mid(question + 1);
    const qsizetype hash = query.indexOf('#');
    if (hash >= 0)
        query.truncate(hash);
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        std::optional<QString>* slot = nullptr;
        if (name == "code")
            slot = &request.Code;
        else if (name == "state")
            slot = &request.State;
        else if (name == "error")
            slot = &request.Error;
        else if (name == "error_description")
            slot = &request.ErrorDescription;
        // Unknown names have no slot: they are skipped and may repeat.
        if (slot && !Assign(*slot, value))
            return std::nullopt;
    }
    return request;
}

}  // namespace Vantrel::Platform::Identity::RedirectRequestParser
