#pragma once
// The file picker behind IFilePicker: a file to open or a place to save
// one, over the owner window, in Qt Quick's file dialog: the desktop's own
// picker where the platform offers one (GTK), else Qt's. Whichever shows,
// the save picker asks before replacing a file (Qt's own picker would not
// ask, the desktop's is told not to, so that the question is always the same
// one), and a picked name without the default suffix gets it before that
// question. In Qt's own picker the choice is the user's (PickerChoice): the
// name typed in the folder on show, the file the open picker highlights.

#include "Desktop/ViewModels/IFilePicker.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}
namespace Vantrel::Desktop::ViewModels {
class IDialogService;
}

namespace Vantrel::Desktop::Views {

// `path` with "." + `suffix` added unless it ends with that already (case
// ignored); `path` as it is for an empty suffix.
QString WithSuffix(const QString& path, const QString& suffix);

class FilePicker : public QObject, public ViewModels::IFilePicker {
    Q_OBJECT

public:
    // The question before replacing a file is asked through `dialogs`.
    FilePicker(Dialogs::DialogHost& host, ViewModels::IDialogService& dialogs, QObject* parent = nullptr);

    // The window to show the picker over, or none; starts as the host's own
    // choice of owner.
    std::function<QQuickWindow*()> Owner;

    QFuture<QString> PickOpenAsync(const ViewModels::FilePickerRequest& request) override;
    QFuture<QString> PickSaveAsync(const ViewModels::FilePickerRequest& request) override;

    // The file dialog on show (QtQuick.Dialogs' FileDialog), none between
    // picks. Tests answer it through its selectedFile, accept() and reject().
    QObject* Showing() const { return showing_; }

private:
    enum class Mode { Open, Save };
    // One showing of the picker: the local path picked, none when dismissed.
    QFuture<QString> Show(const ViewModels::FilePickerRequest& request, Mode mode, const QString& startAt,
                          QQuickWindow* owner);
    // Shows the save picker at `startAt` until a name is picked that is new
    // or may be replaced, or the picker is dismissed.
    QFuture<QString> SaveAsync(const ViewModels::FilePickerRequest& request, const QPointer<QQuickWindow>& owner,
                               const QString& startAt);

    Dialogs::DialogHost& host_;
    ViewModels::IDialogService& dialogs_;
    QPointer<QObject> showing_;
};

}  // namespace Vantrel::Desktop::Views
