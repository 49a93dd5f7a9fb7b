// Failure messages without the row values the server, the client or a value
// conversion quoted in them; the schema's own names stay.

#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/Decimal.h"
#include "Veilwork/RowValueScrubber.h"
#include "Veilwork/RunTexts.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;

// Row values are the data being scrambled: no failure message holds one,
// whichever part of the server, the client or the value conversion names it.
TEST(RowValueScrubber, FailureMessagesHoldNoRowValues) {
    TableInfo people =
        Table(QStringLiteral("dbo.People"),
              {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("Email"), QStringLiteral("nvarchar(20)")),
               Column(QStringLiteral("Age"), QStringLiteral("tinyint"))},
              {PrimaryKey({QStringLiteral("Id")})});
    Sql::Schema::CheckConstraintInfo check;
    check.Name = QStringLiteral("CK_People_Age");
    people.CheckConstraints = List<Sql::Schema::CheckConstraintInfo>{check};
    Sql::Schema::DatabaseSchema schema = Database({people});
    schema.Database = QStringLiteral("Shop");
    const QSet<QString> names = RowValueScrubber::SchemaNames(schema);
    const auto reason = [&](auto failure) {
        const QString message =
            RunTexts::Failure(std::make_exception_ptr(failure), QStringLiteral("dbo.People"), {}, names);
        const QString head = QStringLiteral("Scrambling dbo.People failed: ");
        const QString tail = QStringLiteral(" dbo.People was left as it was. Nothing was changed.");
        EXPECT_TRUE(message.startsWith(head) && message.endsWith(tail)) << message.toStdString();
        return message.mid(head.size(), message.size() - head.size() - tail.size());
    };
    using Platform::Tds::SqlError;
    using Platform::Tds::SqlException;
    const auto server = [](int number, const char* text) {
        return SqlException({SqlError{number, 1, 16, QString::fromUtf8(text)}});
    };
    const std::vector<std::pair<QString, QString>> cases{
        {reason(server(245,
                       "Conversion failed when converting the nvarchar value 'anna@example.com' to data type "
                       "int.")),
         QStringLiteral("Conversion failed when converting the nvarchar value '...' to data type int.")},
        {reason(server(2628,
                       "String or binary data would be truncated in table 'Shop.dbo.People', column 'Email'. "
                       "Truncated value: 'anna.smith@example.'.")),
         QStringLiteral("String or binary data would be truncated in table 'Shop.dbo.People', column 'Email'. "
                        "Truncated value: '...'.")},
        {reason(server(248, "The conversion of the varchar value '4412345678' overflowed an int column.")),
         QStringLiteral("The conversion of the varchar value '...' overflowed an int column.")},
        {reason(server(220, "Arithmetic overflow error for data type tinyint, value = 300.")),
         QStringLiteral("Arithmetic overflow error for data type tinyint.")},
        {reason(server(547,
                       "The UPDATE statement conflicted with the CHECK constraint \"CK_People_Age\". The "
                       "conflict occurred in database \"Shop\", table \"dbo.People\", column 'Age'.")),
         QStringLiteral("The UPDATE statement conflicted with the CHECK constraint \"CK_People_Age\". The conflict "
                        "occurred in database \"Shop\", table \"dbo.People\", column 'Age'.")},
        // A trigger's own error may quote anything, a name with a quote of its own too.
        {reason(server(50000, "Customer 'O'Brien' may not change 'Email'.")),
         QStringLiteral("Customer '...' may not change 'Email'.")},
        {reason(Platform::Tds::TdsException(
             QStringLiteral("The value for column Age of row 3 (300) is outside the range of tinyint."))),
         QStringLiteral("The value for column Age of row 3 is outside the range of tinyint.")},
        {reason(Platform::Tds::TdsException(
             QStringLiteral("The value for column Score of row 7 (12345.678) does not fit decimal(5,2)."))),
         QStringLiteral("The value for column Score of row 7 does not fit decimal(5,2).")},
        {reason(Platform::OverflowException("The time span \"25:61\" has a part out of range; use hours 0-23.")),
         QStringLiteral("The time span \"...\" has a part out of range; use hours 0-23.")},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace Vantrel::Veilwork
