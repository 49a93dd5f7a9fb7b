#pragma once
// What the Qt Quick tests of the assistant's views ask of C++: a
// conversation over a scripted provider and recorded actions, its windows
// through a real dialog host, key presses, the dock's width file, the texts
// the views looked for and did not find, and the theme.

#include "AssistantTestSupport.h"

#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/Assistant/Views/AssistantWindows.h"
#include "Desktop/Dialogs/DialogHost.h"

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QQmlEngine;

namespace Vantrel::Desktop::Tests {

class AssistantProbe : public QObject {
    Q_OBJECT

public:
    explicit AssistantProbe(QQmlEngine& engine, QObject* parent = nullptr);
    ~AssistantProbe() override;

    // A fresh conversation: set up (a provider and a key) or not, with the
    // actions list_tables, tick_table and scramble_database; its windows
    // open through the probe's dialog host. It copies into copied(), or
    // (`copies` false) has no copy function of its own.
    Q_INVOKABLE QObject* assistant(bool setUp, bool copies = true);
    // The provider's next turns: "say:<text>", "call:<name>(<arguments>)"
    // (several calls joined by "|"), "wait" (until stopped).
    Q_INVOKABLE void script(const QStringList& turns);
    // Requests the provider has had, and the CONTEXT block of the last.
    Q_INVOKABLE int requests() const;
    Q_INVOKABLE QString lastContext() const;
    // The text of message `index` of the last request.
    Q_INVOKABLE QString sent(int index) const;
    // Action calls run so far.
    Q_INVOKABLE int runs() const;
    // What was copied last.
    Q_INVOKABLE QString copied() const { return copied_; }
    // From now on the first clipboard program on PATH is a stand-in that
    // keeps what it is given, so no test reaches a real clipboard.
    Q_INVOKABLE void standInClipboardProgram();
    // What the stand-in was given last; empty when it never ran.
    Q_INVOKABLE QString clipboardProgramGot() const;
    // The models the provider lists.
    Q_INVOKABLE void models(const QStringList& ids);
    // Saves a key for the provider in use, as the settings dialog would.
    Q_INVOKABLE void setUp();

    Q_INVOKABLE void keyClick(QQuickWindow* window, int key, int modifiers = 0) const;
    Q_INVOKABLE void keyClicks(QQuickWindow* window, const QString& text) const;

    // The dock's width file: written with `text` (none: removed), read back.
    Q_INVOKABLE void writeDockWidth(const QString& text) const;
    Q_INVOKABLE QString dockWidth() const;
    // The window a dock's panel has popped out into, or none.
    Q_INVOKABLE QQuickWindow* poppedOut(QObject* dockViewModel) const;
    // The most recently opened dialog or window of the host that is still
    // open, or none.
    Q_INVOKABLE QQuickWindow* openWindow() const;
    Q_INVOKABLE void setTheme(const QString& variant) const;

    // The texts views looked for and did not find since the last call.
    Q_INVOKABLE QStringList misses() const;

private:
    QQmlEngine& engine_;
    std::unique_ptr<Dialogs::DialogHost> host_;
    std::unique_ptr<Views::AssistantWindows> windows_;
    // Every conversation's service and actions live as long as the probe;
    // the last one's are the ones a test looks at.
    std::vector<std::unique_ptr<ServiceFixture>> fixtures_;
    std::vector<std::unique_ptr<FakeActions>> allActions_;
    ServiceFixture* fixture_ = nullptr;
    FakeActions* actions_ = nullptr;
    QString copied_;
    std::unique_ptr<QTemporaryDir> standIn_;
    QByteArray path_;
};

}  // namespace Vantrel::Desktop::Tests
