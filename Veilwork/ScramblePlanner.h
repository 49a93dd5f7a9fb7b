#pragma once
// Turns a database's schema and the user's choices into a scramble plan.
// Pure: no state, no I/O and no clock of its own. Every choice that can not be
// carried out becomes a problem text and the column keeps its values.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/SharedList.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleRule.h"

#include <QString>

namespace Vantrel::Sql::Schema {
struct DatabaseSchema;
}

namespace Vantrel::Veilwork {

class ScramblePlanner {
public:
    // `now` is handed unchanged to the automatic rules (dates of generators).
    static ScramblePlan Plan(const Sql::Schema::DatabaseSchema& schema, const ScrambleOptions& options,
                             Platform::DateTime now);

    // The rules offered in the rule list of one planned column.
    static Platform::SharedList<ScrambleRule> Choices(const TablePlan& table, const ColumnPlan& column);

    // The display word of a rule ("Keep", ..., "Date shift").
    static QString Rule(ScrambleRule rule);
};

}  // namespace Vantrel::Veilwork
