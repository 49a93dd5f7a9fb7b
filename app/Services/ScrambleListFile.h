#pragma once
// The "veilwork-desktop.json" format: the saved scrambles and the
// confirmation window's remembered choices.
//
// The records as the choices' JSON mapping gives them (Veilwork/ChoicesJson:
// camelCase members; missing values left out, except map entries and list
// elements without a value, written as null; enumerations by name, a number
// that names no member as that number), written as UTF-8 without byte-order
// mark, two blanks a level, line feeds, no line feed after the closing brace,
// strings escaped as the desktop's files escape them.
//
// Read strictly: members by exact name in any order, others skipped;
// enumerations by name (any letter case) or as whole numbers; numbers only as
// whole JSON numbers within 32 bits; no comments or trailing commas; a zero
// byte ends the text. A missing or null member takes its empty value (no
// text, 0, false, the enumeration's first member). Anything else is a
// ScrambleListFormatException.

#include "Platform/Types/VantrelException.h"
#include "Sql/SqlTarget.h"
#include "Veilwork/ScrambleOptions.h"
#include "app/Services/SavedScramble.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <tuple>
#include <vector>

namespace Vantrel::App::Services {

// The text does not hold a list of scrambles.
class ScrambleListFormatException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

namespace ScrambleListFile {

// Files longer than this are not read as a list.
inline constexpr qsizetype MaxSize = 64 * 1024 * 1024;

// One element of "scrambles" as read: either part may be missing.
struct Entry {
    std::optional<Sql::SqlTarget> Target;
    std::optional<Veilwork::ScrambleOptions> Options;

    static constexpr auto MemberList() {
        using R = Entry;
        const std::tuple members{Platform::Member(u"Target", &R::Target), Platform::Member(u"Options", &R::Options)};
        return Platform::ListMembers(u"Entry", members);
    }
};

// The root object as read.
struct Contents {
    // Missing when the root or its "scrambles" is; an element is missing
    // when it was null.
    std::optional<std::vector<std::optional<Entry>>> Scrambles;
    std::optional<ScrambleDefaults> Scramble;

    static constexpr auto MemberList() {
        using R = Contents;
        const std::tuple members{Platform::Member(u"Scrambles", &R::Scrambles),
                                 Platform::Member(u"Scramble", &R::Scramble)};
        return Platform::ListMembers(u"Contents", members);
    }
};

QByteArray Write(const std::vector<SavedScramble>& scrambles, const ScrambleDefaults& defaults);
// Raises ScrambleListFormatException. A leading byte-order mark is skipped.
Contents Read(QByteArrayView bytes);

}  // namespace ScrambleListFile
}  // namespace Vantrel::App::Services
