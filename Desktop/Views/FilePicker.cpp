#include "Desktop/Views/FilePicker.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/ViewModels/IDialogService.h"
#include "Desktop/Views/PickerChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QUrl>

namespace Vantrel::Desktop::Views {

namespace Async = Core::Async;
using Dialogs::DialogException;
using Dialogs::DialogHost;
using ViewModels::FilePickerRequest;
using ViewModels::IDialogService;

namespace {

// QtQuick.Dialogs' FileDialog.fileMode values.
constexpr int OpenFile = 0;
constexpr int SaveFile = 2;

const QUrl& PickerFile() {
    static const QUrl file(QStringLiteral("qrc:/Vantrel/Desktop/Views/FilePickerDialog.qml"));
    return file;
}

// Where the picker starts: the suggested name's folder when it names one,
// else the home folder; and the file named there, when there is a name.
struct StartingPoint {
    QUrl Folder;
    QUrl File;
};

// Hands the file dialog's answer on once, then lets the dialog (its parent)
// go; a dialog that goes unanswered answers none.
class PickerAnswer : public QObject {
    Q_OBJECT

public:
    PickerAnswer(QObject* dialog, std::function<void(bool accepted)> settle)
            : QObject(dialog), settle_(std::move(settle)) {}
    ~PickerAnswer() override { Settle(false); }

public slots:
    void Accepted() { Answer(true); }
    void Rejected() { Answer(false); }

private:
    void Answer(bool accepted) {
        if (Settle(accepted))
            parent()->deleteLater();
    }
    bool Settle(bool accepted) {
        auto settle = std::exchange(settle_, {});
        if (settle)
            settle(accepted);
        return bool(settle);
    }
    std::function<void(bool)> settle_;
};

// Qt Quick's own picker (Qt 6.4) takes most of its colours from the owner
// window's palette, but not all:
// - its path bar is painted white whatever the palette (near-white folder
//   names on white in a dark one), its border and the marks between folders
//   in the button colour, which hardly differs from white or from the bar;
// - the row picked in its list shows the highlighted-text colour, meant for
//   a full highlight, on a faint tint of it (white on pale blue in a light
//   palette);
// - the labels under the list sit on a plain rectangle, which does not hand
//   a change of palette on to them;
// - the path bar's up arrow has no colour of its own, so it shows the grey
//   of its picture, which hardly stands out from a dark button.
// This gives the path bar the palette's base colour and its marks the mid
// one, its up arrow the button text colour, the list the plain text colour
// for its picked row, and the labels the window text colour, at once and
// whenever the owner's palette changes, for as long as the picker lives (it
// is this object's parent).
class PickerColours : public QObject {
    Q_OBJECT

public:
    PickerColours(QObject* picker, QObject* palette) : QObject(picker), palette_(palette) {
        connect(palette, SIGNAL(changed()), this, SLOT(Apply()));
        Apply();
    }

public slots:
    void Apply() {
        if (!palette_)
            return;
        const auto colour = [this](const char* role) { return palette_->property(role); };
        const auto setRole = [](QObject* control, const char* role, const QVariant& value) {
            if (QObject* palette = control->property("palette").value<QObject*>())
                palette->setProperty(role, value);
        };
        QObject* picker = parent();
        for (QObject* child : picker->findChildren<QObject*>()) {
            if (child->inherits("QQuickFolderBreadcrumbBar")) {
                if (QObject* background = child->property("background").value<QObject*>())
                    background->setProperty("color", colour("base"));
                setRole(child, "button", colour("mid"));
                if (QObject* up = child->property("upButton").value<QObject*>())
                    QQmlProperty(up, QStringLiteral("icon.color")).write(colour("buttonText"));
            } else if (child->inherits("QQuickLabel")) {
                setRole(child, "windowText", colour("windowText"));
            }
        }
        if (QObject* list = picker->property("contentItem").value<QObject*>())
            setRole(list, "highlightedText", colour("text"));
    }

private:
    QPointer<QObject> palette_;
};

// Qt Quick's own picker of `owner` on show, none when the desktop's shows.
QObject* QuickPicker(QQuickWindow* owner) {
    for (QObject* child : owner->children())
        if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
            return child;
    return nullptr;
}

// The local path of the file `picked`; none for a folder. Qt's own picker
// may give a typed name as a path without the file: scheme.
QString PickedPath(const QUrl& picked) {
    QString path;
    if (picked.isLocalFile())
        path = picked.toLocalFile();
    else if (picked.scheme().isEmpty() && QDir::isAbsolutePath(picked.path()))
        path = picked.path();
    if (path.isEmpty() || path.endsWith(u'/') || QFileInfo(path).isDir())
        return QString();
    return path;
}

StartingPoint StartAt(const QString& suggested) {
    if (suggested.isEmpty())
        return {QUrl::fromLocalFile(QDir::homePath()), QUrl()};
    const QFileInfo named(QDir::isAbsolutePath(suggested) ? suggested : QDir(QDir::homePath()).filePath(suggested));
    return {QUrl::fromLocalFile(named.absolutePath()), QUrl::fromLocalFile(named.absoluteFilePath())};
}

}  // namespace

QString WithSuffix(const QString& path, const QString& suffix) {
    if (suffix.isEmpty() || path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        return path;
    return path + u'.' + suffix;
}

FilePicker::FilePicker(DialogHost& host, IDialogService& dialogs, QObject* parent)
        : QObject(parent), Owner([&host] { return host.Owner(); }), host_(host), dialogs_(dialogs) {}

QFuture<QString> FilePicker::PickOpenAsync(const FilePickerRequest& request) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return Async::Ready(QString());
    return Show(request, Mode::Open, QString(), owner);
}

QFuture<QString> FilePicker::PickSaveAsync(const FilePickerRequest& request) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return Async::Ready(QString());
    return SaveAsync(request, owner, request.SuggestedName);
}

QFuture<QString> FilePicker::SaveAsync(const FilePickerRequest& request, const QPointer<QQuickWindow>& owner,
                                       const QString& startAt) {
    if (!owner)
        return Async::Ready(QString());
    return Async::Then(Show(request, Mode::Save, startAt, owner), this,
                       [this, request, owner](const QString& picked) -> QFuture<QString> {
                           if (picked.isNull())
                               return Async::Ready(QString());
                           const QString path = WithSuffix(picked, request.DefaultSuffix);
                           const QFileInfo file(path);
                           if (!file.exists())
                               return Async::Ready(path);
                           const QFuture<bool> replace = dialogs_.ConfirmAsync(
                               file.fileName() + QStringLiteral(" already exists. Replace it?"),
                               QStringLiteral("Replacing it overwrites the file in ") +
                                   QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("."));
                           // No: back to the picker, at the name given, to choose another.
                           return Async::Then(replace, this, [this, request, owner, path](bool yes) {
                               return yes ? Async::Ready(path) : SaveAsync(request, owner, path);
                           });
                       });
}

QFuture<QString> FilePicker::Show(const FilePickerRequest& request, Mode mode, const QString& startAt,
                                  QQuickWindow* owner) {
    const StartingPoint start = StartAt(startAt);
    QVariantMap properties{
        {QStringLiteral("title"), request.Title},
        {QStringLiteral("nameFilters"), request.NameFilters},
        {QStringLiteral("fileMode"), mode == Mode::Save ? SaveFile : OpenFile},
        {QStringLiteral("currentFolder"), start.Folder},
        {QStringLiteral("parentWindow"), QVariant::fromValue(owner)},
    };
    if (mode == Mode::Save) {
        // Qt's own picker says "Open" on its button whatever the mode.
        properties.insert(QStringLiteral("acceptLabel"), QStringLiteral("Save"));
        if (start.File.isValid())
            properties.insert(QStringLiteral("selectedFile"), start.File);
    }

    QQmlComponent component(&host_.Engine(), PickerFile(), QQmlComponent::PreferSynchronous);
    QObject* dialog = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    if (!dialog) {
        Core::Diagnostics::DiagnosticLog::Write(
            QStringLiteral("Screen"), QStringLiteral("Cannot open the file picker: ") + component.errorString());
        throw DialogException(QStringLiteral(
            "Vantrel cannot open its file picker. Install Vantrel again; if that does not help, write to support."));
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    dialog->setParent(this);
    showing_ = dialog;

    auto promise = Async::StartedPromise<QString>();
    QFuture<QString> picked = promise->future();
    // The file picked (accepted), or none.
    auto* answer = new PickerAnswer(dialog, [this, promise, dialog](bool accepted) {
        promise->addResult(accepted ? PickedPath(dialog->property("selectedFile").toUrl()) : QString());
        promise->finish();
        if (showing_ == dialog)
            showing_ = nullptr;
    });
    connect(dialog, SIGNAL(accepted()), answer, SLOT(Accepted()));
    connect(dialog, SIGNAL(rejected()), answer, SLOT(Rejected()));
    QMetaObject::invokeMethod(dialog, "open");
    if (QObject* quick = QuickPicker(owner)) {
        new PickerChoice(quick, mode == Mode::Save ? PickerChoice::Mode::Save : PickerChoice::Mode::Open);
        if (QObject* palette = owner->property("palette").value<QObject*>())
            new PickerColours(quick, palette);
    }
    return picked;
}

}  // namespace Vantrel::Desktop::Views

#include "FilePicker.moc"
