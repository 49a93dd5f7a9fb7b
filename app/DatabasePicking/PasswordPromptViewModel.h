#pragma once
// The SQL-login password window's state: whose password it asks for, why
// (when the server refused the one it had), what is typed and whether to
// remember it. OK with a password answers; OK with an empty box keeps the
// window open with the focus in the box; Cancel answers nothing. Either
// way the typed text is emptied before the window closes.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SqlPasswordAnswer.h"

#include <qqmlintegration.h>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace Vantrel::App::DatabasePicking {

class PasswordPromptViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The password window's request makes its view model.")
    Q_PROPERTY(QString heading READ Heading CONSTANT)
    Q_PROPERTY(QString reason READ Reason CONSTANT)
    Q_PROPERTY(bool hasReason READ HasReason CONSTANT)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY PasswordChanged)
    Q_PROPERTY(bool remember READ Remember WRITE SetRemember NOTIFY RememberChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* okCommand READ OkCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    using Answer = std::function<void(const std::optional<Services::SqlPasswordAnswer>& answer)>;

    // `reason`: the server's refusal to show, or blank for none.
    PasswordPromptViewModel(const QString& server, const QString& login, const QString& reason,
                            QObject* parent = nullptr);

    // "Password for <login> on <server>".
    QString Heading() const { return heading_; }
    QString Reason() const { return reason_; }
    bool HasReason() const { return !reason_.trimmed().isEmpty(); }
    QString Password() const { return password_; }
    void SetPassword(const QString& value) { Set(password_, value, &PasswordPromptViewModel::PasswordChanged); }
    bool Remember() const { return remember_; }
    void SetRemember(bool value) { Set(remember_, value, &PasswordPromptViewModel::RememberChanged); }

    Desktop::ViewModels::Command* OkCommand() const { return ok_; }
    Desktop::ViewModels::Command* CancelCommand() const { return cancel_; }
    QVariantMap Texts() const override;

    // Where the answer goes (the window's session).
    void SetAnswer(Answer answer) { answer_ = std::move(answer); }
    void Ok();
    void Cancel();

signals:
    void PasswordChanged();
    void RememberChanged();
    // The box is empty: the focus goes back to it.
    void focusPasswordRequested();

private:
    QString heading_;
    QString reason_;
    QString password_ = QStringLiteral("");
    bool remember_ = false;
    Answer answer_;
    Desktop::ViewModels::Command* ok_;
    Desktop::ViewModels::Command* cancel_;
};

}  // namespace Vantrel::App::DatabasePicking
