#pragma once
// The behaviour of the three status controls; their QML files (StatusBar,
// BusyNote, StatusNote) only lay them out.
//
// A busy note counts as busy while it is in a window and visible (Qt Quick's
// effective visibility: a hidden parent hides it too). The window then shows
// the busy cursor, and its status bar, when it has one, shows the note's
// text while the note itself collapses. A status note sends its text to the
// window's status bar, or shows it in place when the window has none.

#include <qqmlintegration.h>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace Vantrel::Desktop::Views {

class StatusHub;

class BusyNoteBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(bool noteVisible READ NoteVisible NOTIFY TextChanged)
    Q_PROPERTY(bool collapsed READ Collapsed NOTIFY CollapsedChanged)

public:
    explicit BusyNoteBase(QQuickItem* parent = nullptr);
    ~BusyNoteBase() override;

    QString Text() const { return text_; }
    void SetText(const QString& text);
    // The text shows beside the progress bar when it is not blank.
    bool NoteVisible() const;
    // Collapsed for a status bar: nothing of the note shows, its margins
    // are zero, and it stays so.
    bool Collapsed() const { return collapsed_; }
    // The window it counts as busy in, or none.
    QQuickWindow* RegisteredWindow() const { return registered_; }

signals:
    void TextChanged();
    void CollapsedChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void Register(QQuickWindow* window);
    void OnHubChanged();
    void DropMargins();

    QString text_;
    QPointer<QQuickWindow> registered_;
    QMetaObject::Connection hubChanged_;
    bool collapsed_ = false;
};

class StatusNoteBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY TextChanged)

public:
    explicit StatusNoteBase(QQuickItem* parent = nullptr);
    ~StatusNoteBase() override;

    QString Text() const { return text_; }
    void SetText(const QString& text);

signals:
    void TextChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void Attach(QQuickWindow* window);
    void Detach();
    void Place();

    QString text_;
    QPointer<StatusHub> hub_;
    QMetaObject::Connection hubChanged_;
};

class StatusBarBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ Busy NOTIFY StateChanged)
    Q_PROPERTY(QString doingText READ DoingText NOTIFY StateChanged)
    Q_PROPERTY(QString message READ Message NOTIFY StateChanged)

public:
    explicit StatusBarBase(QQuickItem* parent = nullptr);
    ~StatusBarBase() override;

    // The window has at least one busy note.
    bool Busy() const { return busy_; }
    // The newest busy note's text, "Working..." when none has one, and
    // empty while nothing is busy.
    QString DoingText() const { return doingText_; }
    // The current status message (also the tooltip of its trimmed line).
    QString Message() const { return message_; }

signals:
    void StateChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void Attach(QQuickWindow* window);
    void Detach();
    void Refresh();

    QPointer<StatusHub> hub_;
    QMetaObject::Connection hubChanged_;
    bool busy_ = false;
    QString doingText_ = QStringLiteral("");
    QString message_ = QStringLiteral("");
};

}  // namespace Vantrel::Desktop::Views
