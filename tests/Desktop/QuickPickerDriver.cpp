#include "QuickPickerDriver.h"

#include "DesktopTestSupport.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

namespace Vantrel::Desktop::Tests {

namespace {

QObject* FindUnder(QObject* root, const char* className, const QString& name = {}) {
    if (!root)
        return nullptr;
    for (QObject* child : root->findChildren<QObject*>())
        if (child->inherits(className) && (name.isEmpty() || child->objectName() == name))
            return child;
    return nullptr;
}

// The rows the picker's list shows now.
QList<QQuickItem*> ListedRows(QObject* picker) {
    QList<QQuickItem*> rows;
    QObject* list = FindUnder(picker, "QQuickListView", QStringLiteral("fileDialogListView"));
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return rows;
    for (QQuickItem* row : content->childItems())
        if (row->inherits("QQuickFileDialogDelegate") && row->isVisible())
            rows << row;
    return rows;
}

void VisibleTextsUnder(QQuickItem* item, QStringList& found) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty())
            found << text;
    }
    for (QQuickItem* child : item->childItems())
        VisibleTextsUnder(child, found);
}

QPoint Centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

}  // namespace

QuickPickerDriver::QuickPickerDriver(QQuickWindow* window, std::chrono::milliseconds wait) : window_(window) {
    QObject* found = nullptr;
    WaitUntil(
        [&] {
            for (QObject* child : window_->findChildren<QObject*>())
                if (child->inherits("QQuickFileDialogImpl") && child->property("opened").toBool())
                    found = child;
            return found != nullptr;
        },
        wait);
    picker_ = found;
}

QString QuickPickerDriver::Folder() const {
    return picker_ ? picker_->property("currentFolder").toUrl().toLocalFile() : QString();
}

bool QuickPickerDriver::GoTo(const QString& folder) {
    QObject* list = FindUnder(picker_, "QQuickListView", QStringLiteral("fileDialogListView"));
    QObject* model = list ? list->property("model").value<QObject*>() : nullptr;
    if (!model)
        return false;
    const QUrl url = QUrl::fromLocalFile(folder);
    picker_->setProperty("currentFolder", url);
    const QMetaProperty status = model->metaObject()->property(model->metaObject()->indexOfProperty("status"));
    return WaitUntil([&] {
        return model->property("folder").toUrl() == url &&
               qstrcmp(status.enumerator().valueToKey(status.read(model).toInt()), "Ready") == 0 &&
               list->property("count") == model->property("count");
    });
}

QQuickItem* QuickPickerDriver::Row(const QString& name) const {
    QQuickItem* found = nullptr;
    WaitUntil([&] {
        for (QQuickItem* row : ListedRows(picker_))
            if (row->property("fileName").toString() == name)
                found = row;
        return found != nullptr;
    });
    return found;
}

QString QuickPickerDriver::Highlighted() const {
    for (QQuickItem* row : ListedRows(picker_))
        if (row->property("highlighted").toBool())
            return row->property("fileName").toString();
    return QString();
}

QQuickItem* QuickPickerDriver::NameField() const {
    return qobject_cast<QQuickItem*>(FindUnder(picker_, "QQuickTextField", QStringLiteral("fileNameTextField")));
}

QString QuickPickerDriver::Name() const {
    QQuickItem* field = NameField();
    return field ? field->property("text").toString() : QString();
}

QQuickItem* QuickPickerDriver::AcceptButton() const {
    QObject* box = FindUnder(picker_, "QQuickDialogButtonBox");
    if (!box)
        return nullptr;
    for (QObject* child : box->findChildren<QObject*>())
        if (child->inherits("QQuickAbstractButton")) {
            const QString text = child->property("text").toString();
            if (text == u"Open" || text == u"Save")
                return qobject_cast<QQuickItem*>(child);
        }
    return nullptr;
}

QQuickItem* QuickPickerDriver::UpButton() const {
    QObject* bar = FindUnder(picker_, "QQuickFolderBreadcrumbBar");
    return bar ? bar->property("upButton").value<QQuickItem*>() : nullptr;
}

QStringList QuickPickerDriver::Texts() const {
    QStringList texts;
    auto* content = picker_ ? picker_->property("contentItem").value<QQuickItem*>() : nullptr;
    if (content && content->parentItem())
        VisibleTextsUnder(content->parentItem(), texts);
    return texts;
}

bool QuickPickerDriver::TypeName(const QString& text) {
    QQuickItem* field = NameField();
    if (!field)
        return false;
    Click(field);
    if (!WaitUntil([field] { return field->hasActiveFocus(); }, std::chrono::seconds(5)))
        return false;
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(window_, Qt::Key_Delete);
    for (QChar c : text)
        QTest::keyClick(window_, c.toLatin1());
    return Name() == text;
}

void QuickPickerDriver::Click(QQuickItem* item) const {
    if (item)
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, Centre(item));
}

void QuickPickerDriver::DoubleClick(QQuickItem* item) const {
    if (item)
        QTest::mouseDClick(window_, Qt::LeftButton, Qt::NoModifier, Centre(item));
}

void QuickPickerDriver::Key(int key) const { QTest::keyClick(window_, static_cast<Qt::Key>(key)); }

}  // namespace Vantrel::Desktop::Tests
