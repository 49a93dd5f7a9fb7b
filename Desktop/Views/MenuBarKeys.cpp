#include "Desktop/Views/MenuBarKeys.h"

#include "Desktop/Views/MenuKeys.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace Vantrel::Desktop::Views {
namespace {

// The item a popup shows its content in: the one its content item sits in.
// Keys pressed in the menu reach it, from the menu's items or directly.
QObject* PopupItemOf(QObject* menu) {
    auto* content = menu->property("contentItem").value<QQuickItem*>();
    return content ? content->parentItem() : nullptr;
}

QObject* SubMenuOf(QObject* item) { return item ? item->property("subMenu").value<QObject*>() : nullptr; }

// The submenu the menu's current item opens, or none.
QObject* CurrentSubMenu(QObject* menu) {
    QQuickItem* current = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, current),
                              Q_ARG(int, menu->property("currentIndex").toInt()));
    return SubMenuOf(current);
}

}  // namespace

void MenuBarKeys::watch(QObject* menu) {
    if (!menu)
        return;
    Hear(menu, menu);
    for (QObject* item : MenuKeys::Items(menu))
        if (QObject* sub = SubMenuOf(item))
            Hear(sub, menu);
}

void MenuBarKeys::Hear(QObject* menu, QObject* barMenu) {
    QObject* popupItem = PopupItemOf(menu);
    if (!popupItem)
        return;
    if (!heard_.contains(popupItem)) {
        popupItem->installEventFilter(this);
        connect(popupItem, &QObject::destroyed, this, [this, popupItem] { heard_.remove(popupItem); });
    }
    heard_.insert(popupItem, Heard{menu, barMenu});
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto found = heard_.constFind(watched);
    if (found == heard_.cend() || !found->menu || !found->barMenu)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int by = key->key() == Qt::Key_Left ? -1 : key->key() == Qt::Key_Right ? 1 : 0;
    if (by == 0)
        return false;
    // The menu's own keys: Right opens the current item's submenu, Left
    // closes a submenu.
    const bool inSubMenu = found->menu != found->barMenu;
    if ((by > 0 && CurrentSubMenu(found->menu)) || (by < 0 && inSubMenu))
        return false;
    // The menu the key came to goes, with the menus it was opened from
    // (a submenu of a touch platform shows alone, its menu closed).
    QObject* barMenu = found->barMenu;
    if (inSubMenu)
        QMetaObject::invokeMethod(found->menu, "dismiss");
    emit stepped(barMenu, by);
    return true;
}

}  // namespace Vantrel::Desktop::Views
