#include "Desktop/Views/PickerChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickItem>
#include <QScopedValueRollback>

namespace Vantrel::Desktop::Views {

namespace {

QQuickItem* PickerPart(QObject* picker, const char* className, const QString& objectName) {
    for (QObject* child : picker->findChildren<QObject*>())
        if (child->inherits(className) && child->objectName() == objectName)
            return qobject_cast<QQuickItem*>(child);
    return nullptr;
}

// The rows `list` shows now (it makes and drops them as it scrolls).
QList<QQuickItem*> RowsOf(QQuickItem* list) {
    QList<QQuickItem*> rows;
    if (auto* content = list->property("contentItem").value<QQuickItem*>())
        for (QQuickItem* row : content->childItems())
            if (row->inherits("QQuickFileDialogDelegate"))
                rows << row;
    return rows;
}

QString LocalPath(const QUrl& url) { return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString(); }

// The local file a row of the list shows, empty for none.
QString RowFile(const QQuickItem* row) {
    return row && row->inherits("QQuickFileDialogDelegate") ? LocalPath(row->property("file").toUrl()) : QString();
}

}  // namespace

PickerChoice::PickerChoice(QObject* picker, Mode mode) : QObject(picker), mode_(mode) {
    list_ = PickerPart(picker, "QQuickListView", QStringLiteral("fileDialogListView"));
    if (mode_ == Mode::Open) {
        if (!list_)
            return;
        connect(list_, SIGNAL(currentItemChanged()), this, SLOT(FollowHighlight()));
        // Moving to another folder drops the choice, while the highlight stays.
        connect(picker, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(SelectedChanged()));
        FollowHighlight();
        return;
    }

    field_ = PickerPart(picker, "QQuickTextField", QStringLiteral("fileNameTextField"));
    if (!field_)
        return;
    folder_ = Folder();
    name_ = QFileInfo(LocalPath(Selected())).fileName();
    field_->setProperty("placeholderText", EmptyName());
    connect(field_, SIGNAL(textEdited()), this, SLOT(NameEdited()));
    connect(field_, SIGNAL(accepted()), this, SLOT(NameEntered()));
    connect(picker, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(SelectedChanged()));
    connect(picker, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(FolderChanged()));
    if (list_) {
        if (auto* content = list_->property("contentItem").value<QQuickItem*>())
            connect(content, SIGNAL(childrenChanged()), this, SLOT(RowsChanged()));
        RowsChanged();
    }
    Keep();
}

QString PickerChoice::EmptyName() { return QStringLiteral("Type a name for the file."); }

QString PickerChoice::Folder() const { return LocalPath(parent()->property("currentFolder").toUrl()); }

QUrl PickerChoice::Selected() const { return parent()->property("selectedFile").toUrl(); }

QUrl PickerChoice::Chosen() const {
    if (name_.trimmed().isEmpty() || folder_.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(QDir(folder_).filePath(name_));
}

void PickerChoice::Keep() {
    const QUrl chosen = Chosen();
    if (Selected() == chosen)
        return;
    const QScopedValueRollback keeping(keeping_, true);
    parent()->setProperty("selectedFile", chosen);
}

void PickerChoice::SelectedChanged() {
    if (mode_ == Mode::Open) {
        if (Selected().isEmpty())
            FollowHighlight();
        return;
    }
    if (keeping_)
        return;
    // Whatever the picker put in its place (a row it highlighted, a folder,
    // the typed name as a path without a scheme, nothing) gives way to the
    // name; a move to another folder takes the name along.
    if (Folder() != folder_)
        Moved();
    else
        Keep();
}

void PickerChoice::FolderChanged() {
    if (Folder() != folder_)
        Moved();
}

void PickerChoice::Moved() {
    const QString left = folder_;
    folder_ = Folder();
    // A name that named the folder now on show (typed, then Save or Enter)
    // has done its work.
    if (!name_.isEmpty() && QDir::cleanPath(QDir(left).filePath(name_)) == folder_)
        name_.clear();
    Keep();
}

void PickerChoice::NameEdited() {
    if (!field_)
        return;
    name_ = field_->property("text").toString();
    // The box shows the last part of the picked path: a name with a folder in
    // it is handed on when the box is left or Enter is pressed, not while it
    // is being typed.
    if (!name_.contains(u'/'))
        Keep();
}

void PickerChoice::NameEntered() {
    if (!field_)
        return;
    name_ = field_->property("text").toString();
    if (name_.trimmed().isEmpty())
        return;  // the box says what is missing
    const QFileInfo named(QDir(folder_).filePath(name_));
    if (named.isDir()) {
        parent()->setProperty("currentFolder", QUrl::fromLocalFile(named.absoluteFilePath()));
        return;
    }
    Keep();
    QMetaObject::invokeMethod(parent(), "accept");
}

void PickerChoice::RowsChanged() {
    if (!list_)
        return;
    for (QQuickItem* row : RowsOf(list_)) {
        connect(row, SIGNAL(clicked()), this, SLOT(RowClicked()), Qt::UniqueConnection);
        row->installEventFilter(this);
    }
}

void PickerChoice::RowClicked() { TakeRow(qobject_cast<QQuickItem*>(sender())); }

bool PickerChoice::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a file's row saves under its name: the row takes the name's
    // place before the picker acts on the key.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            TakeRow(qobject_cast<QQuickItem*>(watched));
    }
    return false;
}

void PickerChoice::TakeRow(QQuickItem* row) {
    const QString file = RowFile(row);
    // A folder's row leaves the name alone: the name goes along into it.
    if (file.isEmpty() || QFileInfo(file).isDir() || QFileInfo(file).absolutePath() != folder_)
        return;
    name_ = QFileInfo(file).fileName();
    Keep();
}

void PickerChoice::FollowHighlight() {
    if (!list_)
        return;
    auto* row = list_->property("currentItem").value<QQuickItem*>();
    const QString file = RowFile(row);
    // Until a folder's entries arrive, the list still shows the one left.
    if (file.isEmpty() || QFileInfo(file).absolutePath() != Folder())
        return;
    const QUrl highlighted = row->property("file").toUrl();
    if (Selected() != highlighted)
        parent()->setProperty("selectedFile", highlighted);
}

}  // namespace Vantrel::Desktop::Views
