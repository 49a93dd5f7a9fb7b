#pragma once
// One saved scramble (a database and the user's choices for it), the
// remembered choices of the scramble confirmation, and the whole list as the
// list file holds it.

#include "Platform/Types/RecordText.h"
#include "Platform/Types/SharedList.h"
#include "Sql/SqlTarget.h"
#include "Veilwork/ScrambleOptions.h"

#include <QString>

#include <optional>
#include <tuple>

namespace Vantrel::Veilwork {
struct VeilworkProject;
}

namespace Vantrel::App::Services {

struct SavedScramble {
    // The database and how to sign in to it; the saved scramble's identity.
    Sql::SqlTarget Target;
    Veilwork::ScrambleOptions Options;

    // The database's name.
    QString Name() const { return Target.Database; }

    // The project's target and options as read, without normalising.
    static SavedScramble FromProject(const Veilwork::VeilworkProject& project);
    // A copy of `options` that looks tables and columns up ignoring case,
    // with missing table and column entries dropped, a blank locale made "en"
    // and a batch size below 1 made 5000; keys keep their spelling.
    static Veilwork::ScrambleOptions IgnoringCase(const Veilwork::ScrambleOptions& options);

    static constexpr auto MemberList() {
        using R = SavedScramble;
        const std::tuple members{
            Platform::Member(u"Target", &R::Target),
            Platform::Member(u"Options", &R::Options),
            Platform::Computed(u"Name", &R::Name),
        };
        return Platform::ListMembers(u"SavedScramble", members);
    }
    VANTREL_RECORD(SavedScramble)
};

// What the scramble confirmation window remembers between runs.
struct ScrambleDefaults {
    bool BackUp = false;
    bool ReadAfter = true;

    static constexpr auto MemberList() {
        using R = ScrambleDefaults;
        const std::tuple members{
            Platform::Member(u"BackUp", &R::BackUp),
            Platform::Member(u"ReadAfter", &R::ReadAfter),
        };
        return Platform::ListMembers(u"ScrambleDefaults", members);
    }
    VANTREL_RECORD(ScrambleDefaults)
};

}  // namespace Vantrel::App::Services
