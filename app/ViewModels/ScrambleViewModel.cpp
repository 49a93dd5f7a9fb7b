#include "app/ViewModels/ScrambleViewModel.h"

#include "Core/Async/Async.h"
#include "app/Services/VeilworkServices.h"

namespace Vantrel::Veilwork::Desktop::ViewModels {

using Vantrel::Desktop::ViewModels::AsyncCommand;
namespace Async = Vantrel::Core::Async;

ScrambleViewModel::ScrambleViewModel(Services::VeilworkServices& hub, Services::SavedScramble scramble,
                                     QObject* parent)
        : ViewModelBase(parent), hub_(hub), scramble_(std::move(scramble)) {
    read_ = new AsyncCommand([](std::stop_token) { return Async::Ready(); }, {}, this);
    preview_ = new AsyncCommand([](std::stop_token) { return Async::Ready(); }, [] { return false; }, this);
    scramble_command_ = new AsyncCommand([](std::stop_token) { return Async::Ready(); }, [] { return false; }, this);
}

QString ScrambleViewModel::Title() const { return scramble_.Target.Database; }

QString ScrambleViewModel::Detail() const { return Services::VeilworkServices::Describe(scramble_.Target); }

QString ScrambleViewModel::SafeName(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        switch (c.unicode()) {
        case 0: case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
            c = u'_';
            break;
        default: break;
        }
    }
    return safe;
}

}  // namespace Vantrel::Veilwork::Desktop::ViewModels
