#pragma once
// Commands of the view models, for buttons, menu items and key bindings.
//
// Command runs a synchronous action when it can; AsyncCommand starts an
// operation that gives a future, refuses to start again while one runs,
// gives each run a fresh stop token, and offers a cancel command. Both are
// the boundary where failures stop: nothing they run throws past them;
// a failure goes to Failures::Report (the crash window), a cancellation of
// an asynchronous run ends it quietly.

#include <qqmlintegration.h>
#include <QFuture>
#include <QObject>
#include <QVariant>

#include <functional>
#include <stop_token>

namespace Vantrel::Desktop::ViewModels {

// What a button, a menu item or a key binding runs: a Command or an
// AsyncCommand. Views and MenuKeys hold commands as this type and call them
// through it.
class CommandBase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from view models.")
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY CanExecuteChanged)

public:
    // Whether it can run without a parameter, as last evaluated.
    bool CanExecute() const { return canExecute_; }
    // Asks afresh whether it can run with `parameter`.
    Q_INVOKABLE virtual bool canExecuteWith(const QVariant& parameter) const = 0;
    // Runs it when it can; failures stop here (see above).
    Q_INVOKABLE virtual void execute(const QVariant& parameter = {}) = 0;
    // Asks again whether it can run and announces a change.
    virtual void Reevaluate() = 0;

signals:
    void CanExecuteChanged();

protected:
    using QObject::QObject;
    // Keeps `now` and announces it when it differs.
    void SetCanExecute(bool now);

private:
    bool canExecute_ = true;
};

class Command : public CommandBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from view models.")

public:
    using Action = std::function<void(const QVariant& parameter)>;
    using Test = std::function<bool(const QVariant& parameter)>;

    // `canExecute` empty: always.
    Command(Action execute, Test canExecute, QObject* parent);
    // A command that takes no parameter.
    static Command* Make(QObject* parent, std::function<void()> execute, std::function<bool()> canExecute = {});

    bool canExecuteWith(const QVariant& parameter) const override;
    void execute(const QVariant& parameter = {}) override;
    void Reevaluate() override;

private:
    Action execute_;
    Test test_;
};

class AsyncCommand : public CommandBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from view models.")
    Q_PROPERTY(bool running READ Running NOTIFY RunningChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // A run gives the future of its work.
    using Run = std::function<QFuture<void>(std::stop_token stop)>;

    AsyncCommand(Run run, std::function<bool()> canExecute, QObject* parent);

    bool Running() const { return running_; }
    // Can run only while a run is in progress; asks that run to stop.
    Command* CancelCommand() const { return cancel_; }

    // Not running and the test allows it; a parameter is accepted and not
    // used, so that every command is called the same way.
    bool canExecuteWith(const QVariant& parameter) const override;
    // Starts a run.
    void execute(const QVariant& parameter = {}) override;
    // Starts a run when it can and gives its future (failures included);
    // a finished future when it did not start.
    QFuture<void> ExecuteAsync();
    void Reevaluate() override;

signals:
    void RunningChanged();

private:
    void SetRunning(bool running);
    void Finished(const QFuture<void>& run);

    Run run_;
    std::function<bool()> test_;
    Command* cancel_;
    std::stop_source stop_;
    bool running_ = false;
};

}  // namespace Vantrel::Desktop::ViewModels
