#pragma once
// Qt Quick's own file picker (the popup QtQuick.Dialogs shows inside its
// owner window where the desktop has no picker of its own: offscreen, under a
// bare X server) driven as a user drives it: clicks on its rows and buttons,
// keys typed into its File name box.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace Vantrel::Desktop::Tests {

class QuickPickerDriver {
public:
    // Waits for the picker to show in `window`, for `wait` at most; Picker()
    // is none when it did not.
    explicit QuickPickerDriver(QQuickWindow* window, std::chrono::milliseconds wait = std::chrono::seconds(30));

    QObject* Picker() const { return picker_; }
    // The local path of the folder on show.
    QString Folder() const;
    // Moves the picker to `folder` straight away (the way there is not what
    // the tests look at) and waits until its entries are listed.
    bool GoTo(const QString& folder);

    // The row of the list that shows `name`, once it is listed; none after a
    // while.
    QQuickItem* Row(const QString& name) const;
    // The name of the row the list highlights; empty when none is.
    QString Highlighted() const;
    // The File name box (hidden in the open picker), its text.
    QQuickItem* NameField() const;
    QString Name() const;
    // The button that says Open or Save.
    QQuickItem* AcceptButton() const;
    // The path bar's up arrow.
    QQuickItem* UpButton() const;
    // The visible texts of the picker (labels, buttons, boxes and what an
    // empty box says in its place).
    QStringList Texts() const;

    // Clicks the File name box, selects all and types `text` key by key
    // (Latin-1); an empty text deletes what was there. True when the box
    // then holds `text`.
    bool TypeName(const QString& text);
    void Click(QQuickItem* item) const;
    void DoubleClick(QQuickItem* item) const;
    void Key(int key) const;

private:
    QQuickWindow* window_;
    QPointer<QObject> picker_;
};

}  // namespace Vantrel::Desktop::Tests
