#pragma once
// The scramble engine's front door: a preview of one planned table (its first
// rows before and after, nothing written), a copy-only backup of the target,
// and the scramble itself (read the schema afresh, check the locale, plan,
// refuse a plan that cannot run, run). Also the checks the desktop makes while
// the user edits the choices, the run seed, and the batch scrambler that turns
// one batch of rows into their new values.
//
// Every failure of its own is a VeilworkException; everything else (the
// SQL-login prompt signal, failures opening a connection or reading the
// schema, the runner's own failures) passes through unchanged.

#include "Platform/Types/DateTime.h"
#include "Sql/ISqlService.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/SqlTarget.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScramblePreview.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleRunner.h"
#include "Veilwork/ScrambleSummary.h"
#include "Veilwork/ScrambleValues.h"

#include <QString>

#include <cstdint>
#include <stop_token>
#include <vector>

namespace Vantrel::Veilwork {

class VeilworkService {
public:
    // Opens its connections and reads schemas through `sql`, which must outlive it.
    explicit VeilworkService(Sql::ISqlService& sql) : sql_(sql) {}

    // The first `rows` rows (1 when 0 or less) of the planned table `table`
    // (full name, any case) before and after, with the plan's notes. Opens no
    // connection when nothing in the table changes.
    ScramblePreview Preview(const Sql::SqlTarget& target, const ScramblePlan& plan, const ScrambleOptions& options,
                            const QString& table, int32_t rows, Platform::DateTime now, std::stop_token stop) const;

    // Reads the schema afresh, plans, and scrambles the database; `now` is
    // the date the value makers count as today.
    ScrambleSummary Scramble(const Sql::SqlTarget& target, const ScrambleOptions& options, Platform::DateTime now,
                             const ScrambleStatus& status, std::stop_token stop) const;

    // A copy-only backup into the server's default backup folder; where it went.
    QString BackUp(const Sql::SqlTarget& target, const Sql::Schema::DatabaseSchema& schema,
                   const Platform::DateTimeOffset& now, std::stop_token stop) const;

    // Returns when the plan can run; VeilworkException with every problem
    // joined by a blank, or the nothing-changes sentence, when it cannot.
    static void Refuse(const ScramblePlan& plan);

    // The options' seed, else a new cryptographically strong integer from 0 to 2147483646.
    static int32_t Seed(const ScrambleOptions& options);

    // Returns when the fake-data generator has data for the options' locale;
    // VeilworkException naming it otherwise.
    static void Locale(const ScrambleOptions& options);

    // The new values of one batch, as ScrambleBatchValues makes them.
    static std::vector<ScrambleRow> Scramble(const ScrambleBatch& rows, const TablePlan& table,
                                             const std::vector<ColumnPlan>& columns, ScrambleValues& values,
                                             int32_t batch, UniqueResults* unique) {
        return ScrambleBatchValues(rows, table, columns, values, batch, unique);
    }

private:
    Sql::ISqlService& sql_;
};

}  // namespace Vantrel::Veilwork
