#pragma once
// The scramble workspace of one saved scramble: reads the database's schema,
// shows the plan table by table and column by column, writes every choice
// back at once, previews a table and runs the scramble.
//
// (Being built: only the members the main window needs are here yet.)

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SavedScramble.h"

#include <QString>
#include <QtQmlIntegration>

namespace Vantrel::Veilwork::Desktop::Services {
class VeilworkServices;
}

namespace Vantrel::Veilwork::Desktop::ViewModels {

class ScrambleViewModel : public Vantrel::Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model makes the workspace.")
    Q_PROPERTY(QString title READ Title NOTIFY ScrambleChanged)
    Q_PROPERTY(QString detail READ Detail NOTIFY ScrambleChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool isScrambling READ IsScrambling NOTIFY IsScramblingChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* readCommand READ ReadCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* readCancelCommand READ ReadCancelCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* previewCommand READ PreviewCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* scrambleCommand READ ScrambleCommand CONSTANT)

public:
    ScrambleViewModel(Services::VeilworkServices& hub, Services::SavedScramble scramble, QObject* parent = nullptr);

    const Services::SavedScramble& Scramble() const { return scramble_; }
    // The database's name, and the line that describes its target.
    QString Title() const;
    QString Detail() const;
    bool IsBusy() const { return isBusy_; }
    bool IsScrambling() const { return isScrambling_; }

    Vantrel::Desktop::ViewModels::AsyncCommand* ReadCommand() const { return read_; }
    Vantrel::Desktop::ViewModels::Command* ReadCancelCommand() const { return read_->CancelCommand(); }
    Vantrel::Desktop::ViewModels::AsyncCommand* PreviewCommand() const { return preview_; }
    Vantrel::Desktop::ViewModels::AsyncCommand* ScrambleCommand() const { return scramble_command_; }

    // `text` with every character a file name may not hold made "_".
    static QString SafeName(const QString& text);

signals:
    void ScrambleChanged();
    void IsBusyChanged();
    void IsScramblingChanged();

private:
    Services::VeilworkServices& hub_;
    Services::SavedScramble scramble_;
    bool isBusy_ = false;
    bool isScrambling_ = false;
    Vantrel::Desktop::ViewModels::AsyncCommand* read_;
    Vantrel::Desktop::ViewModels::AsyncCommand* preview_;
    Vantrel::Desktop::ViewModels::AsyncCommand* scramble_command_;
};

}  // namespace Vantrel::Veilwork::Desktop::ViewModels
