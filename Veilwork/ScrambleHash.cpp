// Hashes of the choice and plan records, consistent with their equality:
// members in declaration order, collections by identity.

#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Veilwork {

using Platform::HashMembers;

size_t ColumnScramble::Hash() const { return HashMembers(Rule, Generator, Value, Keep, Percent, Days); }
size_t TableScramble::Hash() const { return HashMembers(Columns); }
size_t ScrambleOptions::Hash() const { return HashMembers(Tables, Seed, Locale, BatchSize, FireTriggers); }
size_t ColumnPlan::Hash() const {
    return HashMembers(Column, Type, Rule, Why, Generator, Value, Keep, Percent, Days, Chosen, Locked, Unique);
}
size_t TablePlan::Hash() const { return HashMembers(Table, Key, Columns, Notes); }
size_t SkippedTable::Hash() const { return HashMembers(Table, Why); }
size_t ScramblePlan::Hash() const { return HashMembers(Tables, Skipped, Suggested, Problems); }
size_t ScrambleChoice::Hash() const { return HashMembers(Rule, Generator, Why, Keep); }

}  // namespace Vantrel::Veilwork
