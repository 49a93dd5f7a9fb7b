/*
 * Runs the application inside the test process and drives it through its windows: items are looked
 * up by name, waited for until they are laid out and stand still, and then clicked or typed into.
 * Waiting is done mostly by polling through Eventually, which keeps the event loop running,
 * because the windows need this same thread to make progress. Some input goes through xdotool or
 * xcb when the windows are on an X server, so that a real server and window manager take part. The
 * SQL server is a child process that takes commands and gives answers as lines of text on its
 * standard input and output.
 */
#include "tests/App/AppDriver.h"

#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/FilePicker.h"
#include "app/Shell/MainWindow.h"
#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/Desktop/QuickPickerDriver.h"

#include <QCloseEvent>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QStandardPaths>
#include <QTest>
#include <QtQuickTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#include <sys/prctl.h>

namespace Vantrel::App::Tests {

using namespace Qt::Literals::StringLiterals;

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return Desktop::Tests::WaitUntil(done, timeout);
}

// ---- AppServerProcess

AppServerProcess::AppServerProcess() {
    process_.setProgram(QStringLiteral(VANTREL_APP_SERVER_PROGRAM));
    // Standard output carries the answers this class reads, so only standard error is passed on to
    // the test's own output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with this process, even when a failing test crashes it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start();
    // When the program does not start, port_ stays 0, and Ready() is the only sign of it.
    if (!process_.waitForStarted(30000))
        return;
    // Kept local until "ready" arrives, so that Ready() does not turn true for a server that has
    // named its port but is still starting.
    int port = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        // Buffered lines are looked for first, since they cause no further readyRead. The
        // one-second wait lets the 30-second limit be checked even when the server is silent.
        if (!process_.canReadLine() && !process_.waitForReadyRead(1000))
            continue;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            // The five characters of "port " are cut off: "port 14330" gives 14330. Text that is
            // not a number gives 0, which Ready() takes as not ready.
            if (line.startsWith(u"port "_s))
                port = line.mid(5).toInt();
            else if (line == u"ready"_s) {
                port_ = port;
                return;
            }
        }
    }
}

AppServerProcess::~AppServerProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // A kill follows only when the server has not ended within 10 seconds of being asked. The
    // second wait lets the killed child be collected before process_ is destroyed.
    process_.write("quit\n");
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

QString AppServerProcess::Server() const { return u"localhost,"_s + QString::number(port_); }
QString AppServerProcess::Login() { return u"veilwork"_s; }
QString AppServerProcess::Password() { return u"Peer-Password-7!"_s; }

QString AppServerProcess::Command(const QString& line) {
    // Exactly one line of the answer is read. A command that answers with more must go through
    // Lines(), or the rest would be taken for the answer to the next command.
    process_.write((line + u'\n').toUtf8());
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine() && timer.elapsed() < 30000)
        process_.waitForReadyRead(1000);
    // After 30 seconds without a whole line this gives whatever part has arrived, which may be an
    // empty string.
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QStringList AppServerProcess::Lines(const QString& line) {
    process_.write((line + u'\n').toUtf8());
    QStringList lines;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (!process_.canReadLine()) {
            process_.waitForReadyRead(1000);
            continue;
        }
        // Only the newline is cut, where Command() trims: spaces at either end may belong to a
        // row's values.
        const QString read = QString::fromUtf8(process_.readLine()).chopped(1);
        if (read == u"end"_s)
            return lines;
        // A failed command sends no "end", so waiting for one would use up the 30 seconds. Only
        // the first line is tested, because a later row may itself begin with "error ".
        if (lines.isEmpty() && read.startsWith(u"error "_s))
            return {read};
        lines << read;
    }
    // Added after the lines already read, so a cut-off answer cannot pass for a complete one.
    lines << u"error no end after 30 s"_s;
    return lines;
}

// ---- AppDriver

AppDriver::AppDriver(AppParts parts) : app_(std::make_unique<App>(std::move(parts))) {
    app_->Start();
    QQuickWindow* main = Main();
    if (!QTest::qWaitForWindowExposed(main))
        qWarning("The main window did not show.");
    // The wait's result is not used: on a platform that never activates the window, the start is
    // five seconds slower but goes on.
    main->requestActivate();
    Eventually([main] { return main->isActive(); }, std::chrono::seconds(5));
}

AppDriver::~AppDriver() { app_->Stop(); }

QQuickWindow* AppDriver::Main() const { return app_->Window().Window(); }

QQuickWindow* AppDriver::Top() const { return app_->Host().Owner(); }

QQuickWindow* AppDriver::WaitForWindow(const QString& name) {
    QQuickWindow* found = nullptr;
    const bool shown = Eventually([&] {
        QQuickWindow* top = Top();
        if (!top || top == Main() || !top->isExposed())
            return false;
        // The name may be that of the window itself or of any object it owns, so a dialog can be
        // recognised by its content.
        if (top->objectName() != name && !top->findChild<QObject*>(name))
            return false;
        found = top;
        return true;
    });
    if (!shown)
        return nullptr;
    // Active, with its keyboard focus given out (keys go nowhere before).
    Eventually(
        [found] {
            if (!found->isActive())
                found->requestActivate();
            // Focus on contentItem means that no item inside has taken it yet. The result of this
            // wait is dropped, so a dialog without a focusable item is still returned, five
            // seconds later.
            return found->isActive() && found->activeFocusItem() && found->activeFocusItem() != found->contentItem();
        },
        std::chrono::seconds(5));
    return found;
}

bool AppDriver::WaitForMainOnly() { return WaitForTop(Main()); }

bool AppDriver::WaitForTop(QQuickWindow* window) {
    if (!window || !Eventually([&] { return Top() == window; }))
        return false;
    // A window manager gives the focus back; without one (offscreen) it is
    // asked for. Shortcuts and keys need it.
    // Asked again until it holds: a window manager-less X server passes the
    // focus over once the window above it is gone for good.
    return Eventually(
        [window] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive();
        },
        std::chrono::seconds(10));
}

namespace {

// Every item under `item` in the visual tree (list delegates included,
// which have no QObject parent), depth first.
void Descend(QQuickItem* item, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        out << child;
        Descend(child, out);
    }
}

}  // namespace

QList<QQuickItem*> AppDriver::FindAll(QQuickWindow* window, const QString& name) {
    QList<QQuickItem*> items;
    if (!window)
        return items;
    // Two searches are joined because neither tree holds all of the other: the visual tree has the
    // delegates, and findChildren adds items the window owns without showing them in that tree.
    QList<QQuickItem*> all;
    Descend(window->contentItem(), all);
    for (QObject* object : window->findChildren<QObject*>(name))
        if (auto* item = qobject_cast<QQuickItem*>(object))
            all << item;
    // An item found by both searches is kept once, at its first place. The order matters, as
    // Find() and Text() take the first match. isVisible() is also false for an item whose ancestor
    // is hidden.
    for (QQuickItem* item : all)
        if (item->objectName() == name && item->isVisible() && !items.contains(item))
            items << item;
    return items;
}

QQuickItem* AppDriver::Find(QQuickWindow* window, const QString& name) {
    return Find(window, name, [](QQuickItem*) { return true; });
}

QQuickItem* AppDriver::Find(QQuickWindow* window, const QString& name, const std::function<bool(QQuickItem*)>& which) {
    // There, laid out (no polish pending, its middle inside the window) and
    // standing still between two looks.
    QQuickItem* found = nullptr;
    // Starts out empty, so the first look at an item with a size does not count as standing still.
    QRectF last;
    const bool ready = Eventually(
        [&] {
            // Searched anew at each look, since a list may destroy and remake its delegates in
            // between and a pointer kept from the last look would dangle.
            found = nullptr;
            for (QQuickItem* item : FindAll(window, name))
                if (which(item)) {
                    found = item;
                    break;
                }
            if (!found || found->width() <= 0 || found->height() <= 0 || QQuickTest::qIsPolishScheduled(window))
                return false;
            const QRectF rect = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
            const bool still = rect == last;
            last = rect;
            // Only the middle has to be inside, because that is where clicks land; an item partly
            // scrolled out of view still counts.
            const bool inside = QRectF(0, 0, window->width(), window->height()).contains(rect.center());
            if (!still || !inside) {
                // Lets an animation move on before the next look; two looks within one frame would
                // find the same place. An item at x 0, then 12, then 12 is taken at the third
                // look.
                QTest::qWait(20);
                return false;
            }
            return true;
        },
        std::chrono::seconds(10));
    return ready ? found : nullptr;
}

namespace {

// Nothing under `item` waits to be laid out.
bool LaidOut(QQuickItem* item) {
    if (QQuickTest::qIsPolishScheduled(item))
        return false;
    const QList<QQuickItem*> children = item->childItems();
    // Hidden children are left out with everything below them, so a layout pending there does not
    // hold up a click.
    return std::all_of(children.begin(), children.end(),
                       [](QQuickItem* child) { return !child->isVisible() || LaidOut(child); });
}

// A user clicks only what the window has painted, and it paints only what it
// has laid out: a click waits for the layouts (an item that has just come
// still overlaps its neighbours until they have run).
void WaitForLayout(QQuickItem* item) {
    if (!Eventually([item] { return item->window() && LaidOut(item->window()->contentItem()); },
                    std::chrono::seconds(10)))
        qWarning("The window of %s has not laid it out.", qPrintable(item->objectName()));
}

}  // namespace

void AppDriver::Click(QQuickItem* item, Qt::MouseButton button) {
    WaitForLayout(item);
    // Worked out after the wait, because a layout that has just run may have moved or resized the
    // item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), button, Qt::NoModifier, centre.toPoint());
}

void AppDriver::DoubleClick(QQuickItem* item) {
    WaitForLayout(item);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
}

bool AppDriver::Click(QQuickWindow* window, const QString& name) {
    QQuickItem* item = Find(window, name);
    if (!item)
        return false;
    Click(item);
    return true;
}

bool AppDriver::Type(QQuickWindow* window, const QString& name, const QString& text) {
    QQuickItem* item = Find(window, name);
    if (!item)
        return false;
    Click(item);
    // Keys go to whichever item has the focus, so without it the text would land in another one.
    if (!Eventually([item] { return item->hasActiveFocus(); }, std::chrono::seconds(5))) {
        qWarning("%s did not take the focus", qPrintable(name));
        return false;
    }
    // Ctrl+A and Delete empty the box, so that the comparison below sees nothing but the new text.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    // Read back because a validator, an input mask or a length limit can drop or change keys that
    // were sent.
    const QString typed = item->property("text").toString();
    if (typed != text)
        qWarning("Typed \"%s\" into %s, which holds \"%s\"", qPrintable(text), qPrintable(name), qPrintable(typed));
    return typed == text;
}

void AppDriver::Key(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window, key, modifiers);
}

namespace {

// The X connection when the windows are on an X server, else none.
xcb_connection_t* XConnection() {
    // The offscreen platform answers the X11 interface too, with no
    // connection of its own: only the xcb platform's windows are on X.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == u"xcb"_s ? x11->connection() : nullptr;
}

// The false argument lets the server create an atom it does not know yet, so XCB_ATOM_NONE comes
// back only when the request itself fails. xcb allocates replies with malloc, hence free as the
// deleter.
xcb_atom_t XAtom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// xdotool's path when the windows are on an X server, else empty.
QString Xdotool() {
    if (QGuiApplication::platformName() != u"xcb"_s)
        return QString();
    // Searched for once per process. An empty path, when xdotool is not installed, sends the
    // callers to QTest's events even on an X server.
    static const QString path = QStandardPaths::findExecutable(u"xdotool"_s);
    return path;
}

// Runs xdotool with `arguments` while this thread goes on handling events.
void RunXdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(Xdotool(), arguments);
    // waitForFinished() would block the event loop, and the window could not handle the input
    // while xdotool sends it. A program that failed to start is also NotRunning, so that case ends
    // the wait as well.
    Eventually([&] { return xdotool.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
    // What the X server sent has arrived once a round trip has passed.
    QTest::qWait(50);
}

}  // namespace

void AppDriver::PointAt(QQuickWindow* window, QPoint at) {
    if (Xdotool().isEmpty()) {
        QTest::mouseMove(window, at);
        return;
    }
    // QTest takes positions within the window, xdotool's mousemove takes them on the screen.
    const QPoint global = window->mapToGlobal(at);
    RunXdotool({u"mousemove"_s, QString::number(global.x()), QString::number(global.y())});
}

void AppDriver::PointAndClick(QQuickItem* item) {
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (Xdotool().isEmpty()) {
        // The first move stops two pixels short, so the second is a real move even when the
        // pointer already stood on the middle: for (50, 20) it goes to (50, 18) and then to (50,
        // 20).
        QTest::mouseMove(item->window(), centre - QPoint(0, 2));
        QTest::mouseMove(item->window(), centre);
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
        return;
    }
    const QPoint global = item->window()->mapToGlobal(centre);
    // Moving and clicking go into one run, so that no events are handled between two separate
    // commands.
    RunXdotool({u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s, u"1"_s});
}

void AppDriver::PressKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (Xdotool().isEmpty()) {
        QTest::keyClick(window, key, modifiers);
        return;
    }
    // X's names of keys where Qt's differ; a letter's key is its small letter.
    QString name = key == Qt::Key_Escape   ? u"Escape"_s
                   : key == Qt::Key_Return ? u"Return"_s
                   : key == Qt::Key_Delete ? u"Delete"_s
                   : key >= Qt::Key_A && key <= Qt::Key_Z
                       ? QString(QChar(u'a' + (key - Qt::Key_A)))
                       : QKeySequence(key).toString();
    // Each prefix is put in front of the last, which leaves ctrl foremost: S with Shift and Ctrl
    // becomes "s", "shift+s", then "ctrl+shift+s".
    for (const auto& [modifier, prefix] : {std::pair{Qt::ShiftModifier, u"shift+"_s},
                                           {Qt::AltModifier, u"alt+"_s},
                                           {Qt::ControlModifier, u"ctrl+"_s}})
        if (modifiers & modifier)
            name.prepend(prefix);
    RunXdotool({u"key"_s, name});
}

void AppDriver::TypeKeys(QQuickWindow* window, const QString& text) {
    if (Xdotool().isEmpty()) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        return;
    }
    // The delay is 5 ms a key, and RunXdotool waits 10 seconds before its QProcess goes and ends
    // the program, so a text beyond roughly 2000 characters would be cut short.
    RunXdotool({u"type"_s, u"--delay"_s, u"5"_s, text});
}

void AppDriver::PressCloseButton(QQuickWindow* window) {
    xcb_connection_t* connection = XConnection();
    if (!connection) {
        // sendEvent delivers at once, so the window has handled the close when this returns; the
        // way through the X server below gives no such promise.
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
        return;
    }
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->winId());
    // A close request is a WM_PROTOCOLS message whose first value names WM_DELETE_WINDOW and whose
    // second is a time. The values left over stay zero from the initialiser.
    request.type = XAtom(connection, "WM_PROTOCOLS");
    request.data.data32[0] = XAtom(connection, "WM_DELETE_WINDOW");
    request.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server hands the event to the client that created the window,
    // which is this process.
    xcb_send_event(connection, false, request.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    // xcb buffers requests, and without the flush the message could stay unsent. The window closes
    // only once the event loop has handled it, so callers have to wait for that.
    xcb_flush(connection);
}

QSize AppDriver::AskedSize(QQuickWindow* window) {
    if (const auto* fit = window->findChild<QObject*>(u"WindowFit"_s))
        return {fit->property("width").toInt(), fit->property("height").toInt()};
    return window->size();
}

QSize AppDriver::ShownSize(QQuickWindow* window) {
    xcb_connection_t* connection = XConnection();
    if (!connection)
        return window->size();
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_drawable_t(window->winId())), nullptr),
        &std::free);
    // An invalid size matches no real one, so WaitForAskedSize goes on polling.
    if (!geometry)
        return {};
    // The server counts device pixels and Qt logical ones: a width of 1200 at a ratio of 1.5 is
    // 800.
    const qreal scale = window->devicePixelRatio();
    return QSize(qRound(geometry->width / scale), qRound(geometry->height / scale));
}

bool AppDriver::WaitForAskedSize(QQuickWindow* window) {
    // A window manager answers a resize a little after it was asked.
    return Eventually([&] {
        // Qt's size and the server's can change at different moments, so both have to match. The
        // asked size is read anew each time, as the content may still be growing.
        const QSize asked = AskedSize(window);
        return window->size() == asked && ShownSize(window) == asked;
    }, std::chrono::seconds(10));
}

namespace {

using XReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The window ids that `property` of `window` holds.
std::vector<xcb_window_t> XWindows(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const XReply reply(xcb_get_property_reply(connection,
                                              xcb_get_property(connection, false, window, property,
                                                               XCB_ATOM_WINDOW, 0, 4096),
                                              nullptr),
                       &std::free);
    // A window without the property gives a reply of format 0, which ends here as an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an id takes four: 12 bytes are 3 ids. They are copied out because
    // the reply is freed on return.
    return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
}

}  // namespace

WId AppDriver::OwnerOnDisplay(QQuickWindow* window) {
    xcb_connection_t* connection = XConnection();
    if (!connection)
        return window->transientParent() ? window->transientParent()->winId() : 0;
    const std::vector<xcb_window_t> owner =
        XWindows(connection, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    return owner.empty() ? 0 : owner.front();
}

std::optional<bool> AppDriver::StandsAbove(QQuickWindow* upper, QQuickWindow* lower) {
    xcb_connection_t* connection = XConnection();
    if (!connection)
        return std::nullopt;
    // The root window of the first screen, where the window manager keeps its list.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Bottom to top, as the window manager keeps it.
    const std::vector<xcb_window_t> stacking =
        XWindows(connection, root, XAtom(connection, "_NET_CLIENT_LIST_STACKING"));
    const auto up = std::find(stacking.begin(), stacking.end(), xcb_window_t(upper->winId()));
    const auto down = std::find(stacking.begin(), stacking.end(), xcb_window_t(lower->winId()));
    // A window the list does not name has no known place, so the answer is none and not false. A
    // missing list comes out empty and ends here too.
    if (up == stacking.end() || down == stacking.end())
        return std::nullopt;
    // Later in the list is higher: with `lower` at position 1 and `upper` at 3 this is true.
    return up > down;
}

QQuickItem* AppDriver::MenuTitle(const QString& menu) const {
    for (QQuickItem* title : FindAll(Main(), u"MenuTitle"_s))
        if (title->property("text").toString().remove(u'&') == menu)
            return title;
    return nullptr;
}

bool AppDriver::Menu(const QString& menu, const QString& item) {
    QQuickItem* title = MenuTitle(menu);
    if (!title)
        return false;
    Click(title);
    // The menu's items may appear only after the click; Find waits for the entry and for any
    // opening animation to end.
    QQuickItem* entry = Find(Main(), item);
    // On this failure the menu is left open, so a test that goes on has to close it first.
    if (!entry || !entry->isEnabled())
        return false;
    Click(entry);
    return true;
}

QString AppDriver::PickFile(const QString& path) {
    Desktop::Views::FilePicker& picker = app_->Picker();
    if (!Eventually([&] { return picker.Showing() != nullptr; }))
        return QString();
    QObject* dialog = picker.Showing();
    // Read before the dialog is accepted, as it may be gone or changed afterwards.
    const QString title = dialog->property("title").toString();
    const QFileInfo file(path);
    // Qt Quick's own picker is a popup in the window it shows over, driven
    // as a user drives it; the desktop's is a window of its own process, out
    // of reach: answered through the dialog then.
    QQuickWindow* shownIn = nullptr;
    Eventually(
        [&] {
            // The zero timeout makes each try a single look, so the two windows are tried in turn
            // and the waiting is left to Eventually.
            for (QQuickWindow* window : {Top(), Main()})
                if (Desktop::Tests::QuickPickerDriver(window, std::chrono::milliseconds(0)).Picker()) {
                    shownIn = window;
                    return true;
                }
            return false;
        },
        std::chrono::seconds(5));
    if (!shownIn) {
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(file.absolutePath()));
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
        // Called by name because the dialog is known here only as a QObject.
        QMetaObject::invokeMethod(dialog, "accept");
        return title;
    }
    // In the file's folder, the name typed and Save, or the file's row
    // clicked and Open.
    Desktop::Tests::QuickPickerDriver quick(shownIn);
    if (!quick.GoTo(file.absolutePath()))
        return QString();
    // A visible name field tells a picker for saving from one for opening.
    if (QQuickItem* field = quick.NameField(); field && field->isVisible()) {
        if (!quick.TypeName(file.fileName()))
            return QString();
    } else {
        QQuickItem* row = quick.Row(file.fileName());
        if (!row)
            return QString();
        quick.Click(row);
    }
    quick.Click(quick.AcceptButton());
    return title;
}

QString AppDriver::Text(QQuickWindow* window, const QString& name) {
    // Looks once and does not wait, unlike Property(): an empty string can mean an item that has
    // not appeared yet.
    const QList<QQuickItem*> items = FindAll(window, name);
    return items.isEmpty() ? QString() : items.first()->property("text").toString();
}

QVariant AppDriver::Property(QQuickWindow* window, const QString& name, const char* property) {
    QQuickItem* item = Find(window, name);
    return item ? item->property(property) : QVariant();
}

QStringList AppDriver::FilesHolding(const QString& folder, const QString& secret) {
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // A file that cannot be opened is passed over, so its absence from the result tells
        // nothing about what it holds.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // size() counts UTF-16 units of two bytes, taken in this machine's byte order: "ab" gives
        // four bytes. The secret must not be empty, since an empty one is found in every file.
        const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
        if (bytes.contains(secret.toUtf8()) || bytes.contains(utf16))
            holding << path;
    }
    return holding;
}

}  // namespace Vantrel::App::Tests
