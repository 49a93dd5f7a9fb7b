#pragma once
// The one place that opens the desktop's windows and dialogs. It creates a
// window from its QML file with its view model, places it modally over its
// owner (by default the most recently opened window that is still open, else
// the main window), centres it there, answers Enter and Escape as the dialog
// asks, and hands back the answer as a future.
//
// A dialog's QML root is a window that takes two initial properties:
// "dialog" (its DialogSession, whose answer() and close() the buttons call)
// and, when there is one, "viewModel".

#include "Platform/Types/VantrelException.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <functional>
#include <vector>

class QQmlEngine;
#include <QQuickWindow>

namespace Vantrel::Desktop::Dialogs {

class DialogSession;

struct DialogRequest {
    // The window's QML file.
    QUrl Source;
    // Given to the window as "viewModel"; the dialog owns it from then on.
    QObject* ViewModel = nullptr;
    // Further initial properties of the window.
    QVariantMap Properties;
    // What Enter and Escape do when no control takes them; nothing when empty.
    // A push button that has the keyboard focus takes Enter itself.
    std::function<void(DialogSession&)> Enter;
    std::function<void(DialogSession&)> Escape;
    // Runs once the window exists, before it shows.
    std::function<void(DialogSession&)> Opened;
    // Modal over its owner (without an owner: over the whole application).
    bool Modal = true;
};

// A window could not be made from its QML file.
class DialogException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

// One open dialog: its window and its answer.
class DialogSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are opened by the dialog host.")

public:
    ~DialogSession() override;

    QQuickWindow* Window() const { return window_; }
    // The answer: the value given to answer(), false when the dialog closed
    // without one.
    QFuture<bool> Answer() const { return answer_; }
    bool IsAnswered() const { return answered_; }

    // Closes the dialog with `value` as its answer.
    Q_INVOKABLE void answer(bool value);
    // Closes the dialog without an answer.
    Q_INVOKABLE void close();

    // What the Enter and Escape keys do.
    void PressEnter();
    void PressEscape();

signals:
    void Closed(bool answer);

private:
    friend class DialogHost;
    DialogSession(std::function<void(DialogSession&)> enter, std::function<void(DialogSession&)> escape);
    void Settle(bool value);

    QPointer<QQuickWindow> window_;
    std::function<void(DialogSession&)> enter_;
    std::function<void(DialogSession&)> escape_;
    QPromise<bool> promise_;
    QFuture<bool> answer_;
    bool answered_ = false;
};

class DialogHost : public QObject {
    Q_OBJECT

public:
    explicit DialogHost(QQmlEngine& engine, QObject* parent = nullptr);

    QQmlEngine& Engine() const { return engine_; }

    // The window that owns dialogs when no other is open.
    void SetMainWindow(QQuickWindow* window);
    QQuickWindow* MainWindow() const { return main_; }
    // Counts a window opened elsewhere as an owner candidate.
    void Track(QQuickWindow* window);
    // The most recently opened window that is still open, else the main
    // window; none when neither is there.
    QQuickWindow* Owner() const;

    // Opens the window of `request` over `owner` and shows it. Raises
    // DialogException when the window cannot be made.
    DialogSession* Open(const DialogRequest& request, QQuickWindow* owner);
    // Open(request, owner) and its answer.
    QFuture<bool> ShowAsync(const DialogRequest& request, QQuickWindow* owner);

private:
    QQuickWindow* Create(const DialogRequest& request, DialogSession* session);
    static void Place(QQuickWindow& window, QQuickWindow* owner);

    QQmlEngine& engine_;
    QPointer<QQuickWindow> main_;
    std::vector<QPointer<QQuickWindow>> windows_;  // in the order they were opened
};

}  // namespace Vantrel::Desktop::Dialogs
