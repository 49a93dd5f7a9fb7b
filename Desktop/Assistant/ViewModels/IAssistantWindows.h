#pragma once
// The assistant's windows as its view models open them: the settings
// dialog and the pop-out window. Views::AssistantWindows opens them through
// the dialog host; tests give fakes.

#include <QFuture>

class QObject;
class QWindow;

namespace Vantrel::Assistant {
class AssistantService;
}

namespace Vantrel::Desktop::ViewModels {

class AssistantViewModel;

class IAssistantWindows {
public:
    virtual ~IAssistantWindows() = default;

    // The settings dialog over `service`, modal over `owner` (none: the
    // current owner); finishes when it closes, however it closes.
    virtual QFuture<void> ShowSettingsAsync(Assistant::AssistantService& service, QWindow* owner) = 0;

    // A window of its own showing `assistant`, kept with `owner`, not modal;
    // gives the window (its destroyed() or the dock's Close() end it), or
    // none when it cannot be shown.
    virtual QWindow* PopOut(AssistantViewModel& assistant, QWindow* owner) = 0;

protected:
    IAssistantWindows() = default;
    IAssistantWindows(const IAssistantWindows&) = default;
    IAssistantWindows& operator=(const IAssistantWindows&) = default;
};

}  // namespace Vantrel::Desktop::ViewModels
