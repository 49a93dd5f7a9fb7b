#include "Desktop/Dialogs/DialogHost.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Failures.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace Vantrel::Desktop::Dialogs {
namespace {

bool IsEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

// A push button or link that has the keyboard focus: Enter presses it
// rather than the dialog's default button. Check boxes and other buttons
// that toggle leave Enter to the dialog.
QQuickItem* FocusedPushButton(QQuickItem* focus) {
    if (!focus || !focus->inherits("QQuickAbstractButton"))
        return nullptr;
    if (!focus->isEnabled() || !focus->isVisible() || focus->property("checkable").toBool())
        return nullptr;
    return focus;
}

// A drop-down list that has the keyboard focus with its list closed. It
// would swallow Enter although it has nothing to do with it.
bool IsClosedDropDown(const QQuickItem* focus) {
    if (!focus || !focus->inherits("QQuickComboBox") || focus->property("editable").toBool())
        return false;
    const auto* popup = focus->property("popup").value<QObject*>();
    return !popup || !popup->property("visible").toBool();
}

// Closes the menus and drop-down lists open in `window`: once a window opens
// over it they would stay drawn there, answering nothing the user can reach.
void CloseMenusOf(QQuickWindow* window) {
    for (QObject* child : window->findChildren<QObject*>())
        if (child->inherits("QQuickPopup") && !child->inherits("QQuickDialog") && child->property("visible").toBool())
            QMetaObject::invokeMethod(child, "close");
}

// Answers Enter and Escape the way the dialog asks once they reach the
// window's content item, that is when no control inside the window took
// them on their way up. Watching the window itself, it takes Enter before a
// closed drop-down list can swallow it.
class DialogKeys : public QObject {
public:
    DialogKeys(DialogSession& session, QQuickWindow& window) : QObject(&window), session_(&session), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !session_)
            return QObject::eventFilter(watched, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QQuickItem* focus = window_.activeFocusItem();
        if (watched == &window_) {
            if (!IsEnter(key) || !IsClosedDropDown(focus))
                return false;
            Core::Diagnostics::Failures::Guard([&] { session_->PressEnter(); });
            return true;
        }
        if (IsEnter(key)) {
            if (QQuickItem* button = focus != watched ? FocusedPushButton(focus) : nullptr)
                Core::Diagnostics::Failures::Guard([&] { QMetaObject::invokeMethod(button, "clicked"); });
            else
                Core::Diagnostics::Failures::Guard([&] { session_->PressEnter(); });
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            Core::Diagnostics::Failures::Guard([&] { session_->PressEscape(); });
            return true;
        }
        return false;
    }

private:
    QPointer<DialogSession> session_;
    QQuickWindow& window_;
};

}  // namespace

DialogSession::DialogSession(std::function<void(DialogSession&)> enter, std::function<void(DialogSession&)> escape)
        : enter_(std::move(enter)), escape_(std::move(escape)) {
    answer_ = answerPromise_.future();
    answerPromise_.start();
    value_ = valuePromise_.future();
    valuePromise_.start();
}

DialogSession::~DialogSession() { Settle(false); }

void DialogSession::Settle(bool answer, const QVariant& value) {
    if (answered_)
        return;
    answered_ = true;
    answerPromise_.addResult(answer);
    answerPromise_.finish();
    valuePromise_.addResult(value);
    valuePromise_.finish();
    emit Closed(answer);
}

void DialogSession::CloseWindow() {
    if (window_)
        window_->close();
}

void DialogSession::answer(bool value) {
    Settle(value);
    CloseWindow();
}

void DialogSession::accept(const QVariant& value) {
    // A value from QML arrives wrapped as a script value: unwrapped, a map
    // or a list is a QVariantMap or a QVariantList.
    Settle(true, value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value);
    CloseWindow();
}

void DialogSession::close() { answer(false); }

void DialogSession::PressEnter() {
    if (enter_)
        enter_(*this);
}

void DialogSession::PressEscape() {
    if (escape_)
        escape_(*this);
}

DialogHost::DialogHost(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

void DialogHost::SetMainWindow(QQuickWindow* window) { main_ = window; }

void DialogHost::Track(QQuickWindow* window) {
    std::erase_if(windows_, [window](const QPointer<QQuickWindow>& w) { return !w || w == window; });
    windows_.emplace_back(window);
}

QQuickWindow* DialogHost::Owner() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return main_;
}

QQuickWindow* DialogHost::Create(const DialogRequest& request, DialogSession* session) {
    QQmlComponent component(&engine_, request.Source, QQmlComponent::PreferSynchronous);
    QVariantMap properties = request.Properties;
    properties.insert(QStringLiteral("dialog"), QVariant::fromValue(session));
    if (request.ViewModel)
        properties.insert(QStringLiteral("viewModel"), QVariant::fromValue(request.ViewModel));
    QObject* created = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        delete created;
        const QString errors = component.errorString();
        Core::Diagnostics::DiagnosticLog::Write(
            QStringLiteral("Screen"),
            QStringLiteral("Cannot open ") + request.Source.toString() + QStringLiteral(": ") + errors);
        qWarning("Cannot open %s: %s", qPrintable(request.Source.toString()), qPrintable(errors));
        throw DialogException(
            QStringLiteral("Vantrel cannot open one of its windows. Install Vantrel again; if that "
                           "does not help, write to support."));
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void DialogHost::Place(QQuickWindow& window, QQuickWindow* owner) {
    const QSize size = window.size();
    QRect area;
    if (owner)
        area = owner->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window.setPosition(area.x() + (area.width() - size.width()) / 2,
                           area.y() + std::max(0, (area.height() - size.height()) / 2));
}

DialogSession* DialogHost::Open(const DialogRequest& request, QQuickWindow* owner) {
    auto* session = new DialogSession(request.Enter, request.Escape);
    if (request.ViewModel)
        request.ViewModel->setParent(session);
    QQuickWindow* window = nullptr;
    try {
        window = Create(request, session);
    } catch (...) {
        delete session;
        throw;
    }
    session->setParent(window);
    session->window_ = window;

    if (request.Kind == WindowKind::Dialog) {
        window->setFlags(window->flags() | Qt::Dialog);
        if (request.Modal)
            window->setModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    } else {
        // Kept above its owner as an owned window is: on X only a window of a
        // transient kind tells the window manager its owner (a plain
        // Qt::Window is shown with no owner and drops behind it at the first
        // click there). Not modal, and it keeps its frame's buttons.
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        window->setModality(Qt::NonModal);
    }
    if (owner)
        window->setTransientParent(owner);
    // A window that does nothing on Enter and Escape leaves them to its
    // controls altogether.
    if (request.Enter || request.Escape) {
        auto* keys = new DialogKeys(*session, *window);
        window->installEventFilter(keys);
        window->contentItem()->installEventFilter(keys);
    }
    connect(window, &QWindow::visibleChanged, window, [session, window](bool visible) {
        if (visible)
            return;
        session->Settle(false);
        window->deleteLater();
    });
    if (request.Opened)
        request.Opened(*session);

    if (owner)
        CloseMenusOf(owner);
    Place(*window, owner);
    Track(window);
    window->show();
    window->requestActivate();
    return session;
}

QFuture<bool> DialogHost::ShowAsync(const DialogRequest& request, QQuickWindow* owner) {
    return Open(request, owner)->Answer();
}

}  // namespace Vantrel::Desktop::Dialogs
