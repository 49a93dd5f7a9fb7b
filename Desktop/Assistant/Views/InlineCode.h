#pragma once
// A prose block of an answer as the panel shows it: plain text, or, when it
// holds inline code, rich text whose code runs are in the monospace family
// on the code background. Every run is escaped: nothing the model writes
// becomes markup, so no image is loaded and no link is live.

#include <qqmlintegration.h>
#include <QColor>
#include <QObject>
#include <QString>

namespace Vantrel::Desktop::Views {

class InlineCode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The text holds inline code, so it shows as rich text.
    Q_INVOKABLE static bool hasCode(const QString& text);
    // The rich text of `text`: its runs escaped, line ends and blanks kept,
    // the code runs in `family` on `background`.
    Q_INVOKABLE static QString html(const QString& text, const QColor& background, const QString& family);
};

}  // namespace Vantrel::Desktop::Views
