#pragma once
// One entry of the main window's list of saved scrambles: the database's
// name and the line that says where it is and how Vantrel signs in.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SavedScramble.h"

#include <qqmlintegration.h>
#include <QString>

namespace Vantrel::App::Shell {

class ListEntryViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model makes the list's entries.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)

public:
    explicit ListEntryViewModel(Services::SavedScramble scramble, QObject* parent = nullptr);

    // The saved scramble shown, as it was when the entry was made.
    const Services::SavedScramble& Scramble() const { return scramble_; }
    // The database's name.
    QString Name() const { return scramble_.Target.Database; }
    // The server with its sign-in and certificate notes.
    QString Description() const;

private:
    Services::SavedScramble scramble_;
};

}  // namespace Vantrel::App::Shell
