#pragma once
// Choosing a file to open or a place to save one, over the owner window.
//
// IFilePicker is what view models are given (tests give them a fake);
// FilePicker shows Qt Quick's file dialog: the desktop's own picker where
// the platform offers one (GTK), else Qt's. Whichever shows, the save picker
// asks before replacing a file (Qt's own picker would not ask, the desktop's
// is told not to, so that the question is always the same one), and a
// picked name without the default suffix gets it before that question.
//
//     FilePickerRequest request;
//     request.Title = QStringLiteral("Save the SQL Veilwork project file");
//     request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
//     request.SuggestedName = QStringLiteral("Northwind.veilwork.json");
//     request.DefaultSuffix = QStringLiteral("json");
//     QFuture<QString> path = picker.PickSaveAsync(request);   // null when dismissed

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <functional>

namespace Vantrel::Desktop::Dialogs {

class DialogHost;
class IDialogService;

struct FilePickerRequest {
    // The picker's title.
    QString Title;
    // The file types in Qt's form, the first one chosen at the start:
    // "SQL Veilwork project (*.veilwork.json)".
    QStringList NameFilters;
    // Saving: the file name offered; a full path also chooses the folder.
    // Without one the picker starts in the home folder.
    QString SuggestedName;
    // Saving: added as "." + it to a picked name that does not end with it
    // (case ignored), e.g. "json" makes "Northwind" "Northwind.json".
    QString DefaultSuffix;
};

class IFilePicker {
public:
    virtual ~IFilePicker() = default;

    // The local path of the file picked to open; none (a null QString) when
    // the picker was dismissed, the file has no local path, or there is no
    // window to show the picker over.
    virtual QFuture<QString> PickOpenAsync(const FilePickerRequest& request) = 0;
    // The local path to save to, with the default suffix added; when a file
    // of that name exists the user has agreed to replace it. None as above.
    virtual QFuture<QString> PickSaveAsync(const FilePickerRequest& request) = 0;

protected:
    IFilePicker() = default;
    IFilePicker(const IFilePicker&) = default;
    IFilePicker& operator=(const IFilePicker&) = default;
};

// `path` with "." + `suffix` added unless it ends with that already (case
// ignored); `path` as it is for an empty suffix.
QString WithSuffix(const QString& path, const QString& suffix);

class FilePicker : public QObject, public IFilePicker {
    Q_OBJECT

public:
    // The question before replacing a file is asked through `dialogs`.
    FilePicker(DialogHost& host, IDialogService& dialogs, QObject* parent = nullptr);

    // The window to show the picker over, or none; starts as the host's own
    // choice of owner.
    std::function<QQuickWindow*()> Owner;

    QFuture<QString> PickOpenAsync(const FilePickerRequest& request) override;
    QFuture<QString> PickSaveAsync(const FilePickerRequest& request) override;

    // The file dialog on show (QtQuick.Dialogs' FileDialog), none between
    // picks. Tests answer it through its selectedFile, accept() and reject().
    QObject* Showing() const { return showing_; }

private:
    enum class Mode { Open, Save };
    // One showing of the picker: the local path picked, none when dismissed.
    QFuture<QString> Show(const FilePickerRequest& request, Mode mode, const QString& startAt, QQuickWindow* owner);
    // Shows the save picker at `startAt` until a name is picked that is new
    // or may be replaced, or the picker is dismissed.
    QFuture<QString> SaveAsync(const FilePickerRequest& request, const QPointer<QQuickWindow>& owner,
                               const QString& startAt);

    DialogHost& host_;
    IDialogService& dialogs_;
    QPointer<QObject> showing_;
};

}  // namespace Vantrel::Desktop::Dialogs
