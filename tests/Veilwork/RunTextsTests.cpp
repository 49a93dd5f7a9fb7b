// The texts a run shows: its progress, and the message of a failure that
// stopped it, naming the table and what was done before it.

#include "Fernlot/FernlotException.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/Decimal.h"
#include "Veilwork/RunTexts.h"
#include "Veilwork/VeilworkException.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <stdexcept>

namespace Vantrel::Veilwork {
namespace {

TEST(RunTexts, ProgressAndFailureTexts) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RunTexts::Scrambling(QStringLiteral("dbo.People")), QStringLiteral("Scrambling dbo.People"));
    EXPECT_EQ(RunTexts::RowsRead(QStringLiteral("dbo.People"), 10000),
              QStringLiteral("Scrambling dbo.People: 10,000 rows read"));
    EXPECT_EQ(RunTexts::RowsRead(QStringLiteral("dbo.Big"), int64_t(3000000000)),
              QStringLiteral("Scrambling dbo.Big: 3,000,000,000 rows read"));
    EXPECT_EQ(RunTexts::Writing(QStringLiteral("dbo.People")), QStringLiteral("Writing dbo.People"));
    EXPECT_EQ(RunTexts::Before({}), QStringLiteral(" Nothing was changed."));
    const ScrambledTable a{QStringLiteral("dbo.A"), 1, {}, {}};
    const ScrambledTable b{QStringLiteral("dbo.B"), 1, {}, {}};
    EXPECT_EQ(RunTexts::Before({a}), QStringLiteral(" 1 table was scrambled before it: dbo.A."));
    EXPECT_EQ(RunTexts::Before({a, b}), QStringLiteral(" 2 tables were scrambled before it: dbo.A, dbo.B."));
}

TEST(RunTexts, FailureMessagesNameTheTableAndWhatWasDone) {
    const ScrambledTable a{QStringLiteral("dbo.A"), 1, {}, {}};
    const QString people = QStringLiteral("dbo.People");
    const QSet<QString> names{people, QStringLiteral("UX_People_Email"), QStringLiteral("PK")};
    const auto message = [&](auto failure, std::vector<ScrambledTable> done = {}) {
        return RunTexts::Failure(std::make_exception_ptr(failure), people, done, names);
    };
    using Platform::Tds::SqlError;
    using Platform::Tds::SqlException;
    EXPECT_EQ(message(SqlException({SqlError{2601, 1, 14,
                                             QStringLiteral("Cannot insert duplicate key row in object 'dbo.People' "
                                                            "with unique index 'UX_People_Email'. The duplicate key "
                                                            "value is (42).")}})),
              QStringLiteral("Scrambling dbo.People failed: Cannot insert duplicate key row in object 'dbo.People' "
                             "with unique index 'UX_People_Email'. dbo.People was left as it was. Nothing was "
                             "changed."));
    // The key values may span lines and hold brackets of their own; each error of a reply is stripped on its own.
    EXPECT_EQ(message(SqlException({SqlError{2627, 1, 14,
                                             QStringLiteral("Violation of PRIMARY KEY constraint 'PK'. The duplicate "
                                                            "key value is (a\nb, (42) secret).")},
                                    SqlError{3621, 0, 0, QStringLiteral("The statement has been terminated.")}})),
              QStringLiteral("Scrambling dbo.People failed: Violation of PRIMARY KEY constraint 'PK'. The statement "
                             "has been terminated. dbo.People was left as it was. Nothing was changed."));
    // An error that is nothing but the key values gives none of them.
    EXPECT_EQ(message(SqlException(
                  {SqlError{2627, 1, 14, QStringLiteral("The duplicate key value is (anna@example.com).")}})),
              QStringLiteral("Scrambling dbo.People failed: The server gave no reason. dbo.People was left as it was. "
                             "Nothing was changed."));
    // A duplicate-key error without the sentence passes through whole.
    EXPECT_EQ(message(SqlException({SqlError{2601, 1, 14, QStringLiteral("Cannot insert duplicate key row.")}})),
              QStringLiteral("Scrambling dbo.People failed: Cannot insert duplicate key row. dbo.People was left as it "
                             "was. Nothing was changed."));
    EXPECT_EQ(
        message(SqlException({SqlError{547, 0, 16, QStringLiteral("  The UPDATE statement conflicted.  ")}}), {a}),
        QStringLiteral("Scrambling dbo.People failed: The UPDATE statement conflicted. dbo.People was left as it "
                       "was. 1 table was scrambled before it: dbo.A."));
    EXPECT_EQ(message(OperationCanceledException(), {a}),
              QStringLiteral("Stopped. dbo.People was left as it was. 1 table was scrambled before it: dbo.A."));
    EXPECT_EQ(message(VeilworkException(QStringLiteral("Veilwork can not fake values with Email."))),
              QStringLiteral("Veilwork can not fake values with Email. dbo.People was left as it was. Nothing was "
                             "changed."));
    // Conversion, range and client failures are reported the same way, without the values involved.
    EXPECT_EQ(message(Fernlot::FernlotException(QStringLiteral("A value for column Age is not a tinyint."))),
              QStringLiteral("Scrambling dbo.People failed: A value for column Age is not a tinyint. dbo.People was "
                             "left as it was. Nothing was changed."));
    EXPECT_EQ(message(Platform::FormatException("The text \"anna@example.com\" is not a number.")),
              QStringLiteral("Scrambling dbo.People failed: A value is not in a form its column's type can read. "
                             "dbo.People was left as it was. Nothing was changed."));
    EXPECT_EQ(message(std::out_of_range("The date and time falls outside the years 1 to 9999.")),
              QStringLiteral("Scrambling dbo.People failed: The date and time falls outside the years 1 to 9999. "
                             "dbo.People was left as it was. Nothing was changed."));
    EXPECT_EQ(message(Platform::Tds::TdsException(QStringLiteral("The connection to the server was lost."))),
              QStringLiteral("Scrambling dbo.People failed: The connection to the server was lost. dbo.People was "
                             "left as it was. Nothing was changed."));
}

}  // namespace
}  // namespace Vantrel::Veilwork
