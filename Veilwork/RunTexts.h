#pragma once
// What the user reads about a scramble run: its progress, one text a step, and
// the message of a failure that stopped it.

#include "Veilwork/ScrambleSummary.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

namespace Vantrel::Veilwork::RunTexts {

// "Scrambling <table>"
QString Scrambling(const QString& table);
// "Scrambling <table>: 10,000 rows read"
QString RowsRead(const QString& table, int64_t rows);
// "Writing <table>"
QString Writing(const QString& table);

// The closing words of a failure message: " Nothing was changed." or
// " 2 tables were scrambled before it: dbo.A, dbo.B."
QString Before(const std::vector<ScrambledTable>& done);

// The message for a failure inside `table`, after the tables in `done`. It
// holds no row values: a text quoted in the failure's own message is kept
// only when it is one of `names` (RowValueScrubber::SchemaNames).
QString Failure(const std::exception_ptr& failure, const QString& table, const std::vector<ScrambledTable>& done,
                const QSet<QString>& names = {});

}  // namespace Vantrel::Veilwork::RunTexts
