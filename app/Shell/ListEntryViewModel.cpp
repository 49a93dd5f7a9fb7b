/*
 * Holds its own copy of a saved scramble and leaves the wording of the description to
 * VeilworkServices::Describe, from its target.
 */
#include "app/Shell/ListEntryViewModel.h"

#include "app/Services/VeilworkServices.h"

namespace Vantrel::App::Shell {

ListEntryViewModel::ListEntryViewModel(Services::SavedScramble scramble, QObject* parent)
        : ViewModelBase(parent), scramble_(std::move(scramble)) {}

QString ListEntryViewModel::Description() const { return Services::VeilworkServices::Describe(scramble_.Target); }

}  // namespace Vantrel::App::Shell
