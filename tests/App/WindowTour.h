#pragma once
// The application as a user meets it, one stop at a time: every window and
// menu in the states that show the most text. The test that reads every
// text whole (TextFitTests) and the screenshots (app_shots) walk the same
// stops:
// - the main window empty, then with entries and a long status message;
//   each menu of its menu bar, the list's menu and the account menu;
// - the workspace of the loopback server's Sales database with a column of
//   each kind of setting, its drop-downs open, its preview;
// - the assistant docked (empty, an approval card, an answer with code),
//   popped out at its own size and its smallest, and its settings;
// - the database-picking window for each sign-in, listed and failed, the
//   password window, the scramble's confirmation, the yes/no question, the
//   settings, about and crash windows, and the open and save file pickers.

#include "app/App.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQuickWindow;

namespace Vantrel::App::Tests {

class WindowTour {
public:
    // The main window's size as it opens and its smallest.
    static constexpr QSize Opening{1280, 800};
    static constexpr QSize Smallest{1040, 480};

    // Starts the application over a fresh data folder (XDG_DATA_HOME is
    // pointed at it), a loopback SQL Server with the Sales databases, a
    // loopback assistant model and a signed-in account.
    WindowTour();
    ~WindowTour();
    WindowTour(const WindowTour&) = delete;
    WindowTour& operator=(const WindowTour&) = delete;

    App& app();

    // The window on show (settled: laid out, its lists filled) and the
    // stop's name ("main-entries", "menu-file", "pick-listed").
    using Visit = std::function<void(QQuickWindow* window, const QString& stop)>;
    // Walks every stop with the main window at `size`; throws when a stop
    // cannot be reached.
    void Walk(QSize size, const Visit& visit);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Waits until the window shows and its layouts and lists are up to date.
void Settle(QQuickWindow* window);

}  // namespace Vantrel::App::Tests
