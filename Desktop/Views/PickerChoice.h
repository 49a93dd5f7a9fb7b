#pragma once
// What the user chose in Qt Quick's own file picker (Qt 6.4's
// QQuickFileDialogImpl, the popup QtQuick.Dialogs shows in the owner window
// where the desktop has no picker of its own), kept as the picker's
// selectedFile, which is what the picker answers with. Left to itself the
// picker loses the choice:
// - the save picker's File name box hands a typed name on as a path without
//   the file: scheme (not a local file to its caller), only once the box
//   loses the keyboard focus, and Enter there does nothing;
// - moving to another folder, and the list's highlight moving as a folder's
//   entries arrive, put a folder's or a file's name in the box, or nothing;
// - an emptied name picks the folder itself;
// - the open picker highlights a folder's first file without choosing it,
//   so Open stays off until a row is clicked.
// The parts are found at run time by class and object name; where one is
// missing, that part of the choice is left to the picker.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QQuickItem;

namespace Vantrel::Desktop::Views {

class PickerChoice : public QObject {
    Q_OBJECT

public:
    enum class Mode {
        // The file the list highlights is the one chosen.
        Open,
        // The name in the File name box, in the folder on show, is the one
        // chosen: typed, or taken from a file's row the user clicked or
        // pressed Enter on; an empty name chooses nothing (Save is off) and
        // the box says so.
        Save,
    };

    // Lives as long as `picker` (its parent).
    PickerChoice(QObject* picker, Mode mode);

    // What the empty File name box says.
    static QString EmptyName();

private slots:
    void SelectedChanged();
    void FolderChanged();
    void NameEdited();
    void NameEntered();
    void RowsChanged();
    void RowClicked();
    void FollowHighlight();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString Folder() const;
    QUrl Selected() const;
    // The name in the folder on show, none for an empty name.
    QUrl Chosen() const;
    // Makes the picker's selectedFile the name in the folder on show.
    void Keep();
    void Moved();
    void TakeRow(QQuickItem* row);

    Mode mode_;
    QPointer<QQuickItem> field_;
    QPointer<QQuickItem> list_;
    QString name_;
    QString folder_;
    bool keeping_ = false;
};

}  // namespace Vantrel::Desktop::Views
