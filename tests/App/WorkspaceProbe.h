#pragma once
// What the Qt Quick tests of the workspace's views ask of C++: a workspace
// over the small database (read, with its list file watched), a column row,
// the scramble confirmation opened through the dialog host, and the texts
// the views asked for and did not find.

#include <QObject>
#include <QQuickWindow>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}

namespace Vantrel::App::Workspace {
class ConfirmationViewModel;
class WorkspaceViewModel;
}  // namespace Vantrel::App::Workspace

namespace Vantrel::Testing::Scramble {
class AppServer;
}

namespace Vantrel::App::Tests {

class WorkspaceHub;

class WorkspaceProbe : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceProbe(QQmlEngine& engine, QObject* parent = nullptr);
    ~WorkspaceProbe() override;

    // A fresh workspace over the small database, read, with `ticked` ticked
    // and the settings given ("seed", "batchSize", "locale"); the one before
    // it goes.
    Q_INVOKABLE QObject* workspace(const QStringList& ticked, const QVariantMap& settings = {});
    // A fresh workspace over the loopback server's Sales database as a new
    // scramble opens it (no seed, nothing ticked), read; the one before it
    // goes.
    Q_INVOKABLE QObject* salesWorkspace();
    // The list file's writes since the workspace was made.
    Q_INVOKABLE int writes();
    // The selected table's column row of that name.
    Q_INVOKABLE QObject* column(const QString& name) const;
    // The index of the rule entry labelled `label` in a column row's list.
    Q_INVOKABLE int ruleIndex(QObject* column, const QString& label) const;

    // Opens the scramble confirmation over `owner`; gives its DialogSession.
    Q_INVOKABLE QObject* openConfirmation(QQuickWindow* owner, const QString& database, bool canBackUp);
    Q_INVOKABLE QQuickWindow* windowOf(QObject* session) const;
    // Whether the last confirmation was confirmed.
    Q_INVOKABLE bool confirmed() const;

    // "Class.key" of every text a view asked for and did not find.
    Q_INVOKABLE QStringList takeMisses() const;

private:
    // Reads the workspace just opened and hands it to QML.
    QObject* Opened();

    std::unique_ptr<Desktop::Dialogs::DialogHost> host_;
    std::unique_ptr<Testing::Scramble::AppServer> server_;
    std::unique_ptr<WorkspaceHub> hub_;
    std::unique_ptr<Workspace::WorkspaceViewModel> workspace_;
    std::shared_ptr<Workspace::ConfirmationViewModel> choices_;
};

}  // namespace Vantrel::App::Tests
