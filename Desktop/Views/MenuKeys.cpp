#include "Desktop/Views/MenuKeys.h"

#include "Core/Diagnostics/Failures.h"
#include "Desktop/ViewModels/Command.h"

#include <QKeySequence>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QShortcut>

namespace Vantrel::Desktop::Views::MenuKeys {
namespace {

const char* const BindingMarker = "vantrelMenuKey";

QObject* ObjectProperty(QObject* object, const char* name) {
    return object ? object->property(name).value<QObject*>() : nullptr;
}

// A menu's direct items: a MenuBar's menus, a Menu's items (a submenu shows
// as an item whose "subMenu" is that menu).
std::vector<QObject*> Children(QObject* menu) {
    std::vector<QObject*> children;
    if (!menu)
        return children;
    const QMetaObject* meta = menu->metaObject();
    if (meta->indexOfProperty("menus") >= 0) {
        QQmlListReference menus(menu, "menus");
        for (qsizetype i = 0; i < menus.count(); ++i)
            children.push_back(menus.at(i));
        return children;
    }
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item)
            children.push_back(item);
    }
    return children;
}

void Walk(QObject* menu, std::vector<QObject*>& out) {
    for (QObject* child : Children(menu)) {
        // A menu of the bar is not an item itself: its items are.
        if (child->metaObject()->indexOfProperty("menus") < 0 && child->property("count").isValid() &&
            child->metaObject()->indexOfMethod("itemAt(int)") >= 0) {
            Walk(child, out);
            continue;
        }
        out.push_back(child);
        if (QObject* sub = ObjectProperty(child, "subMenu"))
            Walk(sub, out);
    }
}

// The item's command: a view model's command object, or none.
ViewModels::CommandBase* CommandOf(QObject* item) {
    return qobject_cast<ViewModels::CommandBase*>(ObjectProperty(item, "command"));
}

}  // namespace

bool MenuItemCommand::CanExecute() const {
    if (!item_ || !item_->property("enabled").toBool())
        return false;
    ViewModels::CommandBase* command = CommandOf(item_);
    return command && command->canExecuteWith(item_->property("commandParameter"));
}

void MenuItemCommand::Execute() const {
    if (!CanExecute())
        return;
    CommandOf(item_)->execute(item_->property("commandParameter"));
}

std::vector<QObject*> Items(QObject* menu) {
    std::vector<QObject*> items;
    Walk(menu, items);
    return items;
}

void Add(QQuickWindow* window) {
    if (!window)
        return;
    for (QShortcut* earlier : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (earlier->property(BindingMarker).toBool())
            delete earlier;
    }
    QObject* bar = ObjectProperty(window, "menuBar");
    if (!bar || bar->property("exported").toBool())
        return;
    for (QObject* item : Items(bar)) {
        const QString gesture = item->property("gesture").toString();
        if (gesture.isEmpty())
            continue;
        auto* shortcut = new QShortcut(QKeySequence(gesture), window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setProperty(BindingMarker, true);
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [command = MenuItemCommand(item)] {
            Core::Diagnostics::Failures::Guard([&] { command.Execute(); });
        });
    }
}

void Attach(QQuickWindow* window) {
    if (!window)
        return;
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (visible)
            Add(window);
    });
    if (window->isVisible())
        Add(window);
}

}  // namespace Vantrel::Desktop::Views::MenuKeys
