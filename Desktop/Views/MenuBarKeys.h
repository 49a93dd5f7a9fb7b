#pragma once
// Left and Right in an open menu of a window's menu bar (WindowMenuBar): the
// menu on the left or on the right of it opens in its place, wrapping round
// at either end, as on a desktop's own menu bar. Right on an item that opens
// a submenu still opens that submenu, and Left in a submenu still closes it
// (the menu's own keys); Right in a submenu whose item opens none goes on
// along the bar.

#include <qqmlintegration.h>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace Vantrel::Desktop::Views {

class MenuBarKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // Hears the keys pressed in `menu`, a menu of the bar, and in its
    // submenus. Called again, it hears a submenu added since as well.
    Q_INVOKABLE void watch(QObject* menu);

signals:
    // Left (`by` -1) or Right (1) asks for the menu beside `menu` on the bar.
    void stepped(QObject* menu, int by);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Heard {
        QPointer<QObject> menu;
        QPointer<QObject> barMenu;  // the bar's menu it belongs to (itself or one it is a submenu of)
    };
    void Hear(QObject* menu, QObject* barMenu);

    // The item each heard menu shows its content in, with the menu.
    QHash<QObject*, Heard> heard_;
};

}  // namespace Vantrel::Desktop::Views
