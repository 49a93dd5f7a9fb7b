#pragma once
// The main window's own code: it makes the window from MainWindow.qml over
// the main view model, and runs what is the window's rather than the view
// model's: the settings and about dialogs, Exit, and the guard that keeps
// the window open while a scramble runs.

#include "Desktop/ViewModels/Command.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}
namespace Vantrel::Desktop::ViewModels {
class IFilePicker;
}

namespace Vantrel::App::Shell {

class MainViewModel;

class MainWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainWindowCode)
    QML_UNCREATABLE("The application makes its main window.")
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* settingsCommand READ SettingsCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* aboutCommand READ AboutCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* exitCommand READ ExitCommand CONSTANT)

public:
    // Makes the window (not shown yet); dialogs of its own open through
    // `host`, the settings dialog browses through `picker`.
    MainWindow(QQmlEngine& engine, Shell::MainViewModel& viewModel, Desktop::Dialogs::DialogHost& host,
               Desktop::Settings::SettingsStore& settings, Desktop::ViewModels::IFilePicker* picker,
               QObject* parent = nullptr);
    ~MainWindow() override;

    QQuickWindow* Window() const { return window_; }

    Desktop::ViewModels::Command* SettingsCommand() const { return settings_; }
    Desktop::ViewModels::Command* AboutCommand() const { return about_; }
    Desktop::ViewModels::Command* ExitCommand() const { return exit_; }

    // The closing guard: while a scramble runs the window stays open and
    // says why; otherwise it may close.
    Q_INVOKABLE bool allowClose();
    // The settings dialog, modal over this window; finishes when it closes.
    QFuture<void> ShowSettingsAsync();
    // The about box, modal over this window.
    void OnAbout();
    // Closes the window as the program asks; the guard still applies.
    void OnExit();

    // The about box's note.
    static QString AboutNote();

private:
    Shell::MainViewModel& viewModel_;
    Desktop::Dialogs::DialogHost& host_;
    Desktop::Settings::SettingsStore& store_;
    Desktop::ViewModels::IFilePicker* picker_;
    QPointer<QQuickWindow> window_;
    Desktop::ViewModels::Command* settings_;
    Desktop::ViewModels::Command* about_;
    Desktop::ViewModels::Command* exit_;
};

}  // namespace Vantrel::App::Shell
