#include "Desktop/Views/StatusHub.h"

#include "Core/BlankText.h"
#include "Desktop/Views/StatusControls.h"

#include <QCursor>
#include <QQuickWindow>

namespace Vantrel::Desktop::Views {

using Core::IsBlank;

StatusHub::StatusHub(QQuickWindow* window) : QObject(window), window_(window) {}

StatusHub* StatusHub::Of(QQuickWindow* window) {
    if (!window)
        return nullptr;
    if (auto* hub = window->findChild<StatusHub*>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new StatusHub(window);
}

void StatusHub::Start(BusyNoteBase* note) {
    busy_.removeAll(note);
    busy_.append(note);
    emit Changed();
}

bool StatusHub::Stop(BusyNoteBase* note) {
    if (busy_.removeAll(note) == 0)
        return false;
    emit Changed();
    return true;
}

void StatusHub::Say(StatusNoteBase* speaker, const QString& text) {
    if (!IsBlank(text)) {
        message_ = text;
        speaker_ = speaker;
    } else if (speaker_ == speaker) {
        message_ = QString();
        speaker_ = nullptr;
    }
    emit Changed();
}

QString StatusHub::Doing() const {
    for (auto it = busy_.crbegin(); it != busy_.crend(); ++it) {
        if (*it && !IsBlank((*it)->Text()))
            return (*it)->Text();
    }
    return {};
}

bool StatusHub::IsBusy() const {
    for (const auto& note : busy_) {
        if (note)
            return true;
    }
    return false;
}

void StatusHub::ChangeShowing(int delta) {
    const int count = showing_ + delta;
    if (count <= 0) {
        showing_ = 0;
        window_->unsetCursor();
    } else {
        showing_ = count;
        window_->setCursor(Qt::BusyCursor);
    }
}

}  // namespace Vantrel::Desktop::Views
