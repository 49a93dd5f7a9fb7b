#pragma once
// The scramble engine's front door: the checks the desktop makes while the
// user edits the choices, the run seed, and the batch scrambler that turns one
// batch of rows into their new values.

#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleValues.h"

#include <cstdint>
#include <vector>

namespace Vantrel::Veilwork {

class VeilworkService {
public:
    // Returns when the plan can run; VeilworkException with every problem
    // joined by a blank, or the nothing-changes sentence, when it cannot.
    static void Refuse(const ScramblePlan& plan);

    // The options' seed, else a new cryptographically strong integer from 0 to 2147483646.
    static int32_t Seed(const ScrambleOptions& options);

    // Returns when the fake-data generator has data for the options' locale;
    // VeilworkException naming it otherwise.
    static void Locale(const ScrambleOptions& options);

    // The new values of one batch: one array per row of `rows` (key values
    // first, then one value per entry of `columns`), holding one new value per
    // entry of `columns`. Shuffle permutes a column's values within the batch;
    // unique columns go through `unique` when given. No database access.
    static std::vector<ScrambleRow> Scramble(const ScrambleBatch& rows, const TablePlan& table,
                                             const std::vector<ColumnPlan>& columns, ScrambleValues& values,
                                             int32_t batch, UniqueResults* unique);
};

}  // namespace Vantrel::Veilwork
