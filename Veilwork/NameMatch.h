#pragma once
// Finding a column or table by a name given elsewhere (a key's column, a
// choice, a foreign key's table, a trigger's parent). A database whose
// collation tells letter case apart may hold names that differ only in case
// (Email and EMAIL, dbo.People and dbo.PEOPLE), so a name means the entry
// spelled exactly so. Only when no entry is, it means the one entry equal to
// it ignoring case, so that a name written in other case still finds its
// entry where the database ignores case; when several are equal ignoring case
// and none exactly, it finds none. Header only: a template.

#include "Platform/Types/InvariantText.h"

#include <QStringView>

#include <iterator>

namespace Vantrel::Veilwork {

// The entry of `items` that `name` means, or nullptr. `nameOf(item)` gives an
// entry's name.
template <class Range, class NameOf>
auto FindByName(const Range& items, QStringView name, NameOf nameOf) -> decltype(&*std::begin(items)) {
    decltype(&*std::begin(items)) folded = nullptr;
    bool several = false;
    for (const auto& item : items) {
        const auto& itemName = nameOf(item);
        // Upper-casing keeps the length, so names of other lengths never match.
        if (itemName.size() != name.size())
            continue;
        if (QStringView(itemName) == name)
            return &item;
        if (Platform::InvariantText::CompareIgnoreCase(itemName, name) == 0) {
            several = several || folded != nullptr;
            folded = &item;
        }
    }
    return several ? nullptr : folded;
}

}  // namespace Vantrel::Veilwork
