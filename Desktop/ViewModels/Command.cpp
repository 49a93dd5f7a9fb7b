#include "Desktop/ViewModels/Command.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/Failures.h"
#include "Platform/Types/VantrelException.h"

namespace Vantrel::Desktop::ViewModels {

namespace Async = Core::Async;
using Core::Diagnostics::Failures::Guard;

void CommandBase::SetCanExecute(bool now) {
    if (now == canExecute_)
        return;
    canExecute_ = now;
    emit CanExecuteChanged();
}

Command::Command(Action execute, Test canExecute, QObject* parent)
        : CommandBase(parent), execute_(std::move(execute)), test_(std::move(canExecute)) {
    SetCanExecute(canExecuteWith({}));
}

Command* Command::Make(QObject* parent, std::function<void()> execute, std::function<bool()> canExecute) {
    Test test;
    if (canExecute)
        test = [canExecute = std::move(canExecute)](const QVariant&) { return canExecute(); };
    return new Command([execute = std::move(execute)](const QVariant&) { execute(); }, std::move(test), parent);
}

bool Command::canExecuteWith(const QVariant& parameter) const {
    bool result = false;
    Guard([&] { result = !test_ || test_(parameter); });
    return result;
}

void Command::execute(const QVariant& parameter) {
    if (!canExecuteWith(parameter))
        return;
    Guard([&] { execute_(parameter); });
}

void Command::Reevaluate() { SetCanExecute(canExecuteWith({})); }

AsyncCommand::AsyncCommand(Run run, std::function<bool()> canExecute, QObject* parent)
        : CommandBase(parent), run_(std::move(run)), test_(std::move(canExecute)) {
    cancel_ = Command::Make(
        this, [this] { stop_.request_stop(); }, [this] { return running_; });
    Reevaluate();
}

void AsyncCommand::execute(const QVariant&) { ExecuteAsync(); }

bool AsyncCommand::canExecuteWith(const QVariant&) const {
    bool can = false;
    Guard([&] { can = !running_ && (!test_ || test_()); });
    return can;
}

QFuture<void> AsyncCommand::ExecuteAsync() {
    if (!CanExecute())
        return Async::Ready();
    stop_ = std::stop_source();
    QFuture<void> run;
    try {
        run = run_(stop_.get_token());
    } catch (...) {
        run = Async::Failed(std::current_exception());
    }
    SetRunning(true);
    Async::Handle(run, this, [this](const QFuture<void>& finished) { Finished(finished); });
    return run;
}

void AsyncCommand::Finished(const QFuture<void>& run) {
    SetRunning(false);
    try {
        Async::ResultOf(run);
    } catch (const OperationCanceledException&) {
        // A cancelled run ends quietly.
    } catch (...) {
        Core::Diagnostics::Failures::Report(std::current_exception());
    }
}

void AsyncCommand::SetRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    emit RunningChanged();
    cancel_->Reevaluate();
    Reevaluate();
}

void AsyncCommand::Reevaluate() { SetCanExecute(canExecuteWith({})); }

}  // namespace Vantrel::Desktop::ViewModels
