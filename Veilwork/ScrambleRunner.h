#pragma once
// The part of the engine that changes data. Given an open connection to the
// target database, its schema, a plan and the options, it rewrites every
// planned table with a changed column, one after the other, each inside a
// transaction of its own:
//
//   Scrambling <table>                      (progress text)
//   BEGIN TRANSACTION
//   DISABLE TRIGGER <trigger> ON <table>;   (each enabled trigger, unless triggers fire)
//   UPDATE <table> SET ...; SELECT ROWCOUNT_BIG();           (Null and Fixed columns)
//   SELECT TOP (0) <key>, <columns> INTO #scramble FROM <table>;   (per-row columns:
//   SELECT TOP (@rows) ... ORDER BY <key>;  read a batch          keyed batches through
//   bulk copy of the batch's keys and new values into #scramble   the work table)
//   ... until an empty batch
//   UPDATE t SET ... FROM <table> AS t INNER JOIN #scramble AS s ON <key>; SELECT ROWCOUNT_BIG();
//                                          (every row read must be found again)
//   DROP TABLE #scramble;
//   ENABLE TRIGGER <trigger> ON <table>;
//   COMMIT
//
// A failure inside a table rolls that table back (its triggers with it),
// stops the run, and is reported as one VeilworkException naming the table
// and the tables already scrambled, which stay scrambled; a cancellation stays
// an OperationCanceledException with the same words. Either says the
// connection is unusable when it was closed on the way (a lost connection, or
// a rollback that failed after a refused statement), so that nothing goes on
// over it. The statements come from ScrambleStatements, the texts the user
// reads from RunTexts.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/DateTime.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleSummary.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace Vantrel::Veilwork {

// Progress of long engine work: one text per step. The engine waits for the
// call to return before it goes on; an empty function reports nothing.
using ScrambleStatus = std::function<void(const QString&)>;

namespace ScrambleRunner {

// Scrambles every table plan with a changed column, in plan order; returns one
// result per table, in run order. Blocking; every database call takes the stop
// token but the commit, which is not cancelled once sent, and the rollback.
std::vector<ScrambledTable> Run(Platform::Tds::SqlConnection& connection, const Sql::Schema::DatabaseSchema& schema,
                                const ScramblePlan& plan, const ScrambleOptions& options, int32_t seed,
                                Platform::DateTime now, const ScrambleStatus& status, std::stop_token stop);

}  // namespace ScrambleRunner

}  // namespace Vantrel::Veilwork
