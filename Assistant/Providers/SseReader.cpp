#include "Assistant/Providers/SseReader.h"

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/ProviderConstants.h"

#include <QStringDecoder>

namespace Vantrel::Assistant::Providers {

namespace {

QString Decode(const QByteArray& body) {
    // The encoding a byte-order mark at the start names, UTF-8 without one.
    // The decoder drops a byte-order mark of its own encoding at the start
    // and turns malformed bytes into U+FFFD.
    QStringDecoder decoder(QStringConverter::encodingForData(body).value_or(QStringConverter::Utf8));
    return decoder.decode(body);
}

QString TooLong(const QString& what) {
    return what + QStringLiteral(" longer than ") + QString::number(Constants::MaxEventChars) +
           QStringLiteral(" characters");
}

}  // namespace

SseReader::SseReader(const QByteArray& body, QString source) : text_(Decode(body)), source_(std::move(source)) {}

std::optional<QStringView> SseReader::NextLine() {
    if (position_ >= text_.size())
        return std::nullopt;
    const qsizetype start = position_;
    qsizetype end = start;
    while (end < text_.size() && text_[end] != u'\n' && text_[end] != u'\r')
        ++end;
    position_ = end;
    if (position_ < text_.size()) {
        if (text_[position_] == u'\r' && position_ + 1 < text_.size() && text_[position_ + 1] == u'\n')
            ++position_;
        ++position_;
    }
    if (end - start > Constants::MaxEventChars)
        throw AssistantAnswerException(source_, TooLong(QStringLiteral("a line of the event stream is")));
    return QStringView(text_).mid(start, end - start);
}

std::optional<SseEvent> SseReader::Next(std::stop_token stop) {
    std::optional<QString> name;
    std::optional<QString> data;  // none until the first data line
    while (true) {
        if (stop.stop_requested())
            throw OperationCanceledException();
        const std::optional<QStringView> line = NextLine();
        if (!line)
            break;
        if (line->isEmpty()) {
            if (data)
                return SseEvent{name, *data};
            name.reset();
            continue;
        }
        if (line->startsWith(u':'))
            continue;
        if (line->startsWith(u"event:")) {
            name = line->mid(6).trimmed().toString();
        } else if (line->startsWith(u"data:")) {
            QStringView value = line->mid(5);
            while (!value.isEmpty() && value.front().isSpace())
                value = value.mid(1);
            if (data && data->size() + 1 + value.size() > Constants::MaxEventChars)
                throw AssistantAnswerException(source_, TooLong(QStringLiteral("an event's data is")));
            if (data) {
                *data += u'\n';
                *data += value;
            } else
                data = value.toString();
        }
    }
    if (data)
        return SseEvent{name, *data};
    return std::nullopt;
}

}  // namespace Vantrel::Assistant::Providers
