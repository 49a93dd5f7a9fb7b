#pragma once
// What the workspace is doing and what came of it: the step of a read,
// preview or scramble under way, whether one runs (and whether it is a
// scramble), and the error and message lines that its flows and its edits
// leave.

#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QString>

namespace Vantrel::App::Workspace {

class StatusViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its status.")
    Q_PROPERTY(QString progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)
    Q_PROPERTY(QString message READ Message NOTIFY MessageChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool isScrambling READ IsScrambling NOTIFY IsScramblingChanged)

public:
    using ViewModelBase::ViewModelBase;

    // The step of the read, preview or scramble running; none when idle.
    const QString& Progress() const { return progress_; }
    void SetProgress(const QString& progress) { Set(progress_, progress, &StatusViewModel::ProgressChanged); }
    // None (a null QString) when clear.
    const QString& Error() const { return error_; }
    bool HasError() const { return !error_.isNull(); }
    void SetError(const QString& error) { Set(error_, error, &StatusViewModel::ErrorChanged); }
    const QString& Message() const { return message_; }
    void SetMessage(const QString& message) { Set(message_, message, &StatusViewModel::MessageChanged); }
    // A read, preview or scramble runs.
    bool IsBusy() const { return isBusy_; }
    void SetIsBusy(bool busy) { Set(isBusy_, busy, &StatusViewModel::IsBusyChanged); }
    // A scramble runs (from the confirmation to the read after it).
    bool IsScrambling() const { return isScrambling_; }
    void SetIsScrambling(bool scrambling) { Set(isScrambling_, scrambling, &StatusViewModel::IsScramblingChanged); }

signals:
    void ProgressChanged();
    void ErrorChanged();
    void MessageChanged();
    void IsBusyChanged();
    void IsScramblingChanged();

private:
    QString progress_;
    QString error_;
    QString message_;
    bool isBusy_ = false;
    bool isScrambling_ = false;
};

}  // namespace Vantrel::App::Workspace
