#pragma once
// The assistant's windows through the dialog host: the settings dialog,
// modal over its owner (Enter saves, Escape cancels), and the pop-out
// window, a window of its own beside its owner.

#include "Desktop/Assistant/ViewModels/IAssistantWindows.h"
#include "Desktop/Dialogs/DialogHost.h"

#include <QUrl>

namespace Vantrel::Desktop::Views {

// A file of the Vantrel.Desktop.Assistant QML module, e.g.
// "Views/AssistantPanel.qml".
QUrl AssistantFile(const QString& relativePath);

namespace AssistantSettingsWindow {
// Saving answers true and closes; Enter saves, Escape and "Cancel" answer
// false. Raises what reading the settings file raises.
Dialogs::DialogRequest Request(Assistant::AssistantService& service);
}  // namespace AssistantSettingsWindow

namespace AssistantWindow {
// The conversation of `assistant` in a window of its own; its Dock button
// closes it.
Dialogs::DialogRequest Request(ViewModels::AssistantViewModel& assistant);
}  // namespace AssistantWindow

class AssistantWindows : public ViewModels::IAssistantWindows {
public:
    explicit AssistantWindows(Dialogs::DialogHost& host) : host_(host) {}

    // Over `owner` when it is a window of the host's engine, else over the
    // host's current owner.
    QFuture<void> ShowSettingsAsync(Assistant::AssistantService& service, QWindow* owner) override;
    QWindow* PopOut(ViewModels::AssistantViewModel& assistant, QWindow* owner) override;

private:
    QQuickWindow* OwnerOf(QWindow* owner) const;

    Dialogs::DialogHost& host_;
};

}  // namespace Vantrel::Desktop::Views
