#include "app/Shell/ScrambleItemViewModel.h"

#include "app/Services/VeilworkServices.h"

namespace Vantrel::App::Shell {

ScrambleItemViewModel::ScrambleItemViewModel(Services::SavedScramble scramble, QObject* parent)
        : ViewModelBase(parent), scramble_(std::move(scramble)) {}

QString ScrambleItemViewModel::Description() const { return Services::VeilworkServices::Describe(scramble_.Target); }

}  // namespace Vantrel::App::Shell
