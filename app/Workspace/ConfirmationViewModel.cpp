#include "app/Workspace/ConfirmationViewModel.h"

#include "Platform/Types/InvariantText.h"

namespace Vantrel::App::Workspace {

ConfirmationViewModel::ConfirmationViewModel(QString title, QString detail, QString database, bool canBackUp,
                                             bool backUp, bool readAfter, QObject* parent)
        : ViewModelBase(parent),
          title_(std::move(title)),
          detail_(std::move(detail)),
          database_(std::move(database)),
          canBackUp_(canBackUp),
          backUp_(canBackUp && backUp),
          readAfter_(readAfter) {}

QVariantMap ConfirmationViewModel::Texts() const {
    return {
        {QStringLiteral("backUp"), QStringLiteral("Back up the database first")},
        {QStringLiteral("readAfter"), QStringLiteral("Read the database again after the scramble")},
        {QStringLiteral("scramble"), QStringLiteral("Scramble")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
    };
}

void ConfirmationViewModel::SetBackUp(bool backUp) {
    Set(backUp_, canBackUp_ && backUp, &ConfirmationViewModel::BackUpChanged);
}

QString ConfirmationViewModel::TypePrompt() const {
    return QStringLiteral("Type ") + database_ + QStringLiteral(" to confirm. Its personal data is changed for good.");
}

QString ConfirmationViewModel::BackUpNote() const {
    return canBackUp_
               ? QStringLiteral(
                     "A copy-only backup, in the server's default backup folder, so your own backups "
                     "are not affected. If it fails, nothing is scrambled.")
               : QStringLiteral("Azure SQL keeps its own point-in-time backups, so Vantrel does not back it up.");
}

bool ConfirmationViewModel::CanScramble() const {
    return Platform::InvariantText::EqualsIgnoreCase(typed_.trimmed(), database_);
}

bool ConfirmationViewModel::confirm() {
    if (!CanScramble())
        return false;
    confirmed_ = true;
    return true;
}

}  // namespace Vantrel::App::Workspace
