#pragma once
// One status model per window, shared by its status bar, busy notes and
// status notes without their knowing of each other. It lives as a child of
// its window and dies with it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QQuickWindow>

namespace Vantrel::Desktop::Views {

class BusyNoteBase;
class StatusNoteBase;

class StatusHub : public QObject {
    Q_OBJECT

public:
    // The window's hub, made on first use.
    static StatusHub* Of(QQuickWindow* window);

    // Makes `note` the newest busy note (it moves to the end when it was
    // there already) and raises Changed.
    void Start(BusyNoteBase* note);
    // Takes `note` off the busy list; true (and Changed) when it was on it.
    bool Stop(BusyNoteBase* note);
    // A text that is not blank becomes the message, spoken by `speaker`; a
    // blank one clears the message only when `speaker` spoke it last.
    // Raises Changed in every case.
    void Say(StatusNoteBase* speaker, const QString& text);
    // The text of the newest busy note whose text is not blank; none (a
    // null QString) when there is none.
    QString Doing() const;
    bool IsBusy() const;
    // The current message; none (a null QString) when there is none.
    QString Message() const { return message_; }
    bool HasBar() const { return hasBar_; }
    void SetHasBar() { hasBar_ = true; }
    void Raise() { emit Changed(); }

    // How many of the window's busy notes are showing; the window shows the
    // busy cursor while it is above 0.
    int Showing() const { return showing_; }
    void ChangeShowing(int delta);

signals:
    void Changed();

private:
    explicit StatusHub(QQuickWindow* window);

    QQuickWindow* window_;
    QList<QPointer<BusyNoteBase>> busy_;  // oldest first
    QPointer<StatusNoteBase> speaker_;
    QString message_;
    bool hasBar_ = false;
    int showing_ = 0;
};

}  // namespace Vantrel::Desktop::Views
