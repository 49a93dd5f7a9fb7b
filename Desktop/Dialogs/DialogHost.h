#pragma once
// The one place that opens the desktop's windows and dialogs. It creates a
// window from its QML file with its view model, places it over its owner
// (by default the most recently opened window that is still open, else the
// main window), centres it there, answers Enter and Escape as the request
// asks, and hands back the answer as a future.
//
// Two kinds of window:
// - a dialog (WindowKind::Dialog, the default): modal over its owner, a
//   dialog window (no taskbar entry), answered yes/no or with a value;
// - a window (WindowKind::Window): a window of its own, not modal, resizable,
//   owned by its owner and kept above it (the assistant's pop-out window). It
//   answers like a dialog when it closes.
//
// Answers:
// - yes/no: the window calls dialog.answer(true|false); Answer() gives it.
// - a value: the window calls dialog.accept(value) from QML, or the request's
//   Opened hook calls DialogSession::Accept(QVariant::fromValue(value)) from
//   C++; AskAsync<T>() gives it, none when the window closed without one.
//
//     // The password prompt: its view model says when the user chose.
//     DialogRequest request = PasswordWindow::Request(server, login, reason);
//     QFuture<std::optional<SqlPasswordAnswer>> answer =
//         host.AskAsync<SqlPasswordAnswer>(request, owner);
//
// A dialog's QML root is a window that takes two initial properties:
// "dialog" (its DialogSession, whose answer(), accept() and close() the
// buttons call) and, when there is one, "viewModel".

#include "Core/Async/Async.h"
#include "Platform/Types/VantrelException.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
#include <QQuickWindow>

namespace Vantrel::Desktop::Dialogs {

class DialogSession;

enum class WindowKind { Dialog, Window };

struct DialogRequest {
    // The window's QML file.
    QUrl Source;
    // Given to the window as "viewModel"; the dialog owns it from then on.
    QObject* ViewModel = nullptr;
    // Further initial properties of the window.
    QVariantMap Properties;
    // What Enter and Escape do when no control takes them; with neither, the
    // window leaves both keys to its controls. A push button that has the
    // keyboard focus takes Enter itself.
    std::function<void(DialogSession&)> Enter;
    std::function<void(DialogSession&)> Escape;
    // Runs once the window exists, before it shows.
    std::function<void(DialogSession&)> Opened;
    // A dialog, or an ordinary window of its own (see above).
    WindowKind Kind = WindowKind::Dialog;
    // A dialog is modal over its owner (without an owner: over the whole
    // application) unless this is false. A window is never modal.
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
    // The yes/no answer: true when it closed with answer(true) or with a
    // value, false when it closed any other way.
    QFuture<bool> Answer() const { return answer_; }
    // The value it closed with (accept()); an invalid QVariant when it closed
    // without one (answer() included).
    QFuture<QVariant> Value() const { return value_; }
    bool IsAnswered() const { return answered_; }

    // Closes the dialog with `value` as its answer.
    Q_INVOKABLE void answer(bool value);
    // Closes the dialog with a value: the answer is yes. A map or list from
    // QML arrives as a QVariantMap or QVariantList.
    Q_INVOKABLE void accept(const QVariant& value);
    void Accept(const QVariant& value) { accept(value); }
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
    void Settle(bool answer, const QVariant& value = QVariant());
    void CloseWindow();

    QPointer<QQuickWindow> window_;
    std::function<void(DialogSession&)> enter_;
    std::function<void(DialogSession&)> escape_;
    QPromise<bool> answerPromise_;
    QFuture<bool> answer_;
    QPromise<QVariant> valuePromise_;
    QFuture<QVariant> value_;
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
    // Open(request, owner) and the value it closes with, as a T: none when
    // it closed without one, or when there is no owner to show it over (it
    // is not shown then). A value of another type fails the future.
    template <class T>
    QFuture<std::optional<T>> AskAsync(const DialogRequest& request, QQuickWindow* owner);

private:
    QQuickWindow* Create(const DialogRequest& request, DialogSession* session);
    static void Place(QQuickWindow& window, QQuickWindow* owner);

    QQmlEngine& engine_;
    QPointer<QQuickWindow> main_;
    std::vector<QPointer<QQuickWindow>> windows_;  // in the order they were opened
};

template <class T>
QFuture<std::optional<T>> DialogHost::AskAsync(const DialogRequest& request, QQuickWindow* owner) {
    if (!owner) {
        delete request.ViewModel;
        return Core::Async::Ready(std::optional<T>());
    }
    return Core::Async::Then(Open(request, owner)->Value(), this, [](const QVariant& value) -> std::optional<T> {
        if (!value.isValid())
            return std::nullopt;
        if constexpr (std::is_same_v<T, QVariant>) {
            return value;
        } else {
            if (value.metaType() != QMetaType::fromType<T>() && !value.canConvert<T>())
                throw DialogException(QStringLiteral("A window gave an answer Vantrel cannot read. Write to support."));
            return value.value<T>();
        }
    });
}

}  // namespace Vantrel::Desktop::Dialogs
