#pragma once
// Makes the key gestures written on a window's menu work as keyboard
// shortcuts of the window.
//
// The menu is the window's "menuBar" (a Qt Quick Controls MenuBar); an item
// takes part when it has a "gesture" property (a key sequence text such as
// "Ctrl+O") and a "command" property holding a view model's command (a
// CommandBase: Command or AsyncCommand), with an optional
// "commandParameter" (GestureMenuItem has all three). The key runs the
// command object itself, asking it first whether it can run; anything else
// in "command" is not run. A menu bar whose "exported" property is true is
// shown and served by the desktop itself, and then gets no bindings.

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

class QQuickWindow;

namespace Vantrel::Desktop::Views::MenuKeys {

// Runs one menu item's command for its key.
class MenuItemCommand {
public:
    explicit MenuItemCommand(QObject* item) : item_(item) {}

    // The item is there and enabled, has a command object, and that command
    // can run with the item's parameter. Asked afresh each time.
    bool CanExecute() const;
    // Runs the command when it can.
    void Execute() const;
    QObject* Item() const { return item_; }

private:
    QPointer<QObject> item_;
};

// Adds the bindings each time the window is shown.
void Attach(QQuickWindow* window);

// Adds a binding for every item of the window's menu that has a gesture,
// replacing the bindings an earlier call made. Nothing when the window has
// no menu bar or its menu bar is exported.
void Add(QQuickWindow* window);

// Every item of the menu bar or menu, depth first in menu order: an item,
// then the items of its submenu, then the next item.
std::vector<QObject*> Items(QObject* menu);

}  // namespace Vantrel::Desktop::Views::MenuKeys
