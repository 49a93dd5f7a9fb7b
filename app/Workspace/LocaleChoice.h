#pragma once
// One language of the workspace's language list: the locale key the engine
// gets and the label the list shows.

#include "Platform/Types/RecordText.h"

#include <QString>

#include <cstddef>
#include <tuple>
#include <vector>

namespace Vantrel::App::Workspace {

struct LocaleChoice {
    QString Key;
    QString Label;

    // The 18 languages offered, English first.
    static const std::vector<LocaleChoice>& All();

    static constexpr auto MemberList() {
        using R = LocaleChoice;
        const std::tuple members{Platform::Member(u"Key", &R::Key), Platform::Member(u"Label", &R::Label)};
        return Platform::ListMembers(u"LocaleChoice", members);
    }
    VANTREL_RECORD(LocaleChoice)
};

}  // namespace Vantrel::App::Workspace
