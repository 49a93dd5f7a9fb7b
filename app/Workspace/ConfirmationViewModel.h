#pragma once
// What the scramble confirmation asks: the database's name typed to confirm,
// a copy-only backup first (where the server's edition allows one) and a
// read afterwards. One is made for each confirmation; the window sets
// Confirmed() when the user presses Scramble with a matching name.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SavedScramble.h"

#include <qqmlintegration.h>
#include <QString>

namespace Vantrel::App::Workspace {

class ConfirmationViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes the confirmation's view model.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString detail READ Detail CONSTANT)
    Q_PROPERTY(QString database READ Database CONSTANT)
    Q_PROPERTY(QString typed READ Typed WRITE SetTyped NOTIFY TypedChanged)
    Q_PROPERTY(bool canBackUp READ CanBackUp CONSTANT)
    Q_PROPERTY(bool backUp READ BackUp WRITE SetBackUp NOTIFY BackUpChanged)
    Q_PROPERTY(bool readAfter READ ReadAfter WRITE SetReadAfter NOTIFY ReadAfterChanged)
    Q_PROPERTY(QString typePrompt READ TypePrompt CONSTANT)
    Q_PROPERTY(QString backUpNote READ BackUpNote CONSTANT)
    Q_PROPERTY(bool canScramble READ CanScramble NOTIFY TypedChanged)

public:
    // A backup is never asked for where the edition allows none.
    ConfirmationViewModel(QString title, QString detail, QString database, bool canBackUp, bool backUp, bool readAfter,
                          QObject* parent = nullptr);

    QVariantMap Texts() const override;

    const QString& Title() const { return title_; }
    const QString& Detail() const { return detail_; }
    const QString& Database() const { return database_; }
    const QString& Typed() const { return typed_; }
    void SetTyped(const QString& typed) { Set(typed_, typed, &ConfirmationViewModel::TypedChanged); }
    bool CanBackUp() const { return canBackUp_; }
    bool BackUp() const { return backUp_; }
    void SetBackUp(bool backUp);
    bool ReadAfter() const { return readAfter_; }
    void SetReadAfter(bool readAfter) { Set(readAfter_, readAfter, &ConfirmationViewModel::ReadAfterChanged); }
    bool Confirmed() const { return confirmed_; }

    QString TypePrompt() const;
    QString BackUpNote() const;
    // The name typed, blanks around it dropped, is the database's, in any case.
    bool CanScramble() const;
    Services::ScrambleDefaults Defaults() const { return {backUp_, readAfter_}; }

    // The Scramble button: confirms when the name matches; true when it did
    // (the window then closes).
    Q_INVOKABLE bool confirm();

signals:
    void TypedChanged();
    void BackUpChanged();
    void ReadAfterChanged();

private:
    QString title_;
    QString detail_;
    QString database_;
    QString typed_ = QStringLiteral("");
    bool canBackUp_;
    bool backUp_;
    bool readAfter_;
    bool confirmed_ = false;
};

}  // namespace Vantrel::App::Workspace
