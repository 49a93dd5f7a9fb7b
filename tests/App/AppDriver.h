#pragma once
// Drives the whole application in this process the way a user does: key
// presses, mouse clicks and typed text on its real windows, found by their
// objectNames. The application's SQL Server is the standalone app-server
// program, started in a process of its own.

#include "app/App.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Vantrel::App::Tests {

// The app-server program: Sales, Inventory and Reporting behind the login
// "veilwork".
class AppServerProcess {
public:
    AppServerProcess();
    ~AppServerProcess();

    bool Ready() const { return port_ > 0; }
    // "localhost,<port>"
    QString Server() const;
    static QString Login();
    static QString Password();
    // Sends one command line and gives its answer's first line.
    QString Command(const QString& line);
    // Sends one command line whose answer is lines up to "end" ("rows ...",
    // "backups") and gives those lines without the "end"; the "error ..."
    // line alone when the command failed.
    QStringList Lines(const QString& line);

private:
    QProcess process_;
    int port_ = 0;
};

// The application (App, its real windows) in this process, started over
// `parts` (fakes for sign-in and secrets, say) and the data folder that
// XDG_DATA_HOME names; stopped when the driver goes.
class AppDriver {
public:
    explicit AppDriver(AppParts parts);
    ~AppDriver();

    App& app() { return *app_; }
    QQuickWindow* Main() const;
    // The newest open window: a dialog over the main window, or the main window.
    QQuickWindow* Top() const;
    // Waits until the newest window is one whose root is called `name`, shown
    // and active; none after a while.
    QQuickWindow* WaitForWindow(const QString& name);
    // Waits until only the main window is open, and active.
    bool WaitForMainOnly();
    // Waits until `window` is the newest open window, and active.
    bool WaitForTop(QQuickWindow* window);

    // The item called `name` in `window` (searched among all its objects),
    // once it is there and visible; none after a while.
    static QQuickItem* Find(QQuickWindow* window, const QString& name);
    // The same for the first of them that `which` takes (a list's row by its
    // label, say).
    static QQuickItem* Find(QQuickWindow* window, const QString& name,
                            const std::function<bool(QQuickItem*)>& which);
    // The visible items called `name` in `window`.
    static QList<QQuickItem*> FindAll(QQuickWindow* window, const QString& name);

    // A left click in the middle of `item`.
    static void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    static void DoubleClick(QQuickItem* item);
    static bool Click(QQuickWindow* window, const QString& name);
    // Clicks the box called `name`, empties it and types `text` (Latin-1
    // characters) into it key by key; true when the box then holds `text`.
    static bool Type(QQuickWindow* window, const QString& name, const QString& text);
    static void Key(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The pointer and the keys as a user's reach the window: through the X
    // server with xdotool when the windows are on one (xcb) and it is at
    // hand, else as QTest's events. Moves the pointer onto the middle of
    // `item` (from just above it), then clicks there.
    static void PointAndClick(QQuickItem* item);
    static void PointAt(QQuickWindow* window, QPoint at);
    static void PressKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types `text` at the keyboard: to whatever has the focus of the window
    // the X server gives the keys to, or, off X, of `window`.
    static void TypeKeys(QQuickWindow* window, const QString& text);
    // What the window's close button does: on an X server, the window
    // manager's request to close it (WM_DELETE_WINDOW) sent through the
    // server; elsewhere the close event the platform hands the window.
    static void PressCloseButton(QQuickWindow* window);
    // The main window's menu bar title `menu` ("File", whose title is
    // written "&File"), or none.
    QQuickItem* MenuTitle(const QString& menu) const;
    // Opens the main window's menu titled `menu` and clicks its item called
    // `item` (an objectName, e.g. "ForgetPasswordItem"); false when either is
    // missing or the item is disabled.
    bool Menu(const QString& menu, const QString& item);

    // Waits for the file picker to show and picks `path` in it: its folder,
    // then the name typed and Save, or the file's row clicked and Open. The
    // picker's title; none when no picker showed or `path` could not be
    // picked.
    QString PickFile(const QString& path);

    // The size `window` asks for: a dialog's is what its content needs (its
    // WindowFit), another window's its own size.
    static QSize AskedSize(QQuickWindow* window);
    // The size of `window` as the display holds it: on an X server, the
    // size the server gives its window (what a window manager granted);
    // elsewhere the window's own.
    static QSize ShownSize(QQuickWindow* window);
    // Waits until `window` shows at the size it asks for; false after a
    // while (a window manager refused it).
    static bool WaitForAskedSize(QQuickWindow* window);

    // The owner `window` names to the window manager: on an X server its
    // WM_TRANSIENT_FOR (0 when it names none); elsewhere its transient
    // parent's id.
    static WId OwnerOnDisplay(QQuickWindow* window);
    // Whether `upper` stands above `lower` in the window manager's stacking
    // order; none where no window manager tells it.
    static std::optional<bool> StandsAbove(QQuickWindow* upper, QQuickWindow* lower);

    // The text of the item called `name`.
    static QString Text(QQuickWindow* window, const QString& name);
    // Its `property` once it is there (Find), or an invalid QVariant.
    static QVariant Property(QQuickWindow* window, const QString& name, const char* property);

    // The files under `folder` (hidden ones and subfolders included) that
    // hold `secret` in UTF-8 or UTF-16: none is the wanted answer.
    static QStringList FilesHolding(const QString& folder, const QString& secret);

private:
    std::unique_ptr<App> app_;
};

// Runs the event loop until `done` holds; false after a while.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace Vantrel::App::Tests
