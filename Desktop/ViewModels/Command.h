#pragma once
// Commands of the view models, for buttons, menu items and key bindings.
//
// Command runs a synchronous action when it can; AsyncCommand starts an
// operation that gives a future, refuses to start again while one runs,
// gives each run a fresh stop token, and offers a cancel command. Both are
// the boundary where failures stop: nothing they run throws past them;
// a failure goes to Failures::Report (the crash window), a cancellation of
// an asynchronous run ends it quietly.

#include <QFuture>
#include <QObject>
#include <QVariant>
#include <QtQmlIntegration>

#include <functional>
#include <stop_token>

namespace Vantrel::Desktop::ViewModels {

class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from view models.")
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY CanExecuteChanged)

public:
    using Action = std::function<void(const QVariant& parameter)>;
    using Test = std::function<bool(const QVariant& parameter)>;

    // `canExecute` empty: always.
    Command(Action execute, Test canExecute, QObject* parent);
    // A command that takes no parameter.
    static Command* Make(QObject* parent, std::function<void()> execute, std::function<bool()> canExecute = {});

    // Whether it can run without a parameter, as last evaluated.
    bool CanExecute() const { return canExecute_; }
    // Asks the test afresh for `parameter`.
    Q_INVOKABLE bool canExecuteWith(const QVariant& parameter) const;
    // Runs the action when it can run for `parameter`.
    Q_INVOKABLE void execute(const QVariant& parameter = {});
    // Asks the test again and announces a change.
    void Reevaluate();

signals:
    void CanExecuteChanged();

private:
    Action execute_;
    Test test_;
    bool canExecute_ = true;
};

class AsyncCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from view models.")
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY CanExecuteChanged)
    Q_PROPERTY(bool running READ Running NOTIFY RunningChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    using Run = std::function<QFuture<void>(std::stop_token stop)>;

    AsyncCommand(Run run, std::function<bool()> canExecute, QObject* parent);

    // Not running and the test allows it.
    bool CanExecute() const { return canExecute_; }
    bool Running() const { return running_; }
    // Can run only while a run is in progress; asks that run to stop.
    Command* CancelCommand() const { return cancel_; }

    // Starts a run; a parameter is accepted and not used, so that every
    // command is called the same way.
    Q_INVOKABLE void execute(const QVariant& parameter = {});
    // Starts a run when it can and gives its future (failures included);
    // a finished future when it did not start.
    QFuture<void> ExecuteAsync();
    void Reevaluate();

signals:
    void CanExecuteChanged();
    void RunningChanged();

private:
    void SetRunning(bool running);
    void Finished(const QFuture<void>& run);

    Run run_;
    std::function<bool()> test_;
    Command* cancel_;
    std::stop_source stop_;
    bool running_ = false;
    bool canExecute_ = true;
};

}  // namespace Vantrel::Desktop::ViewModels
