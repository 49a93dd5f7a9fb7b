#pragma once
// What the panel gives a conversation that has no copy function of its
// own: the desktop's clipboard program through ClipboardWriter. The program
// keeps the text after the application has ended, where Qt's clipboard
// empties with the process unless a clipboard manager runs.

#include <QObject>
#include <QtQmlIntegration>

namespace Vantrel::Desktop::ViewModels {
class AssistantViewModel;
}

namespace Vantrel::Desktop::Views {

class ClipboardCopy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Gives `assistant` ClipboardWriter::SetText as its copy function when
    // it has none; one it has stays.
    Q_INVOKABLE static void giveTo(Vantrel::Desktop::ViewModels::AssistantViewModel* assistant);
};

}  // namespace Vantrel::Desktop::Views
