/*
 * Checks a reader that hands rows to a copy one at a time. The reader is built from column
 * descriptions and a callable that gives the next row, or an empty optional at the end. Read pulls
 * from that callable, and the getters then look at the row it brought; without a current row they
 * fail with one fixed message. Close makes the next Read end without another pull. Column names
 * and types can be asked for without any Read, and the last test covers how a ColumnFill compares
 * and prints.
 */
#include "Fernlot/RowReader.h"

#include "tests/support/SchemaFixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Vantrel::Fernlot;
using Vantrel::Platform::DbNull;
using Vantrel::Platform::RowValue;
using Vantrel::Platform::RowValueKind;
using Vantrel::Platform::SharedList;
namespace Fixture = Vantrel::Testing::SchemaFixture;

namespace {

// The same type text goes into the schema column and the parsed fill type, so the two agree.
// Generator is set because the printed form checked in the last test contains it.
ColumnFill Fill(const QString& name, const QString& type) {
    ColumnFill fill;
    fill.Column = Fixture::Column(name, type);
    fill.Type = FillType::Parse(type);
    fill.Generator = QStringLiteral("default");
    return fill;
}

// Two columns, so the rows in the tests carry two slots in this order: Id, then Email.
SharedList<ColumnFill> Columns() {
    return SharedList<ColumnFill>{Fill(QStringLiteral("Id"), QStringLiteral("int")),
                                  Fill(QStringLiteral("Email"), QStringLiteral("nvarchar(200)"))};
}

// Gives the message of the exception, or "no failure", which matches no expected message, so a
// call that wrongly succeeds fails the comparison too.
template <class F>
std::string FailureOf(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(RowReader, HandsOverEachRowAsTheCopyAsksAndEndsWithTheSequence) {
    const std::vector<std::vector<RowValue>> rows{{int32_t(1), QStringLiteral("a@example.com")},
                                                  {int32_t(2), RowValue()}};
    int pulled = 0;
    auto over = RowReader::Over(rows);
    // Counting in a wrapper around the sequence shows exactly when the reader pulls a row.
    RowReader reader(Columns(), [&]() {
        ++pulled;
        return over();
    });
    EXPECT_EQ(pulled, 0) << "nothing is read before the first Read";
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(pulled, 1);
    EXPECT_TRUE(reader.GetValue(0) == RowValue(int32_t(1)));
    EXPECT_FALSE(reader.IsDBNull(1));
    ASSERT_TRUE(reader.Read());
    // An empty slot is the database NULL, so a copy that keeps nulls writes NULL.
    EXPECT_TRUE(reader.GetValue(1) == RowValue(DbNull{}));
    EXPECT_TRUE(reader.IsDBNull(1));
    // The third pull finds the end of the two rows. That also drops the second row, so the getter
    // below has nothing to read.
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(FailureOf([&] { reader.GetValue(0); }), "There is no row to read.");
}

TEST(RowReader, AnEmptySequenceEndsAtTheFirstRead) {
    const std::vector<std::vector<RowValue>> none;
    RowReader reader(Columns(), RowReader::Over(none));
    EXPECT_FALSE(reader.Read());
}

TEST(RowReader, GettersNeedACurrentRowAndAnIndexInsideIt) {
    const std::vector<std::vector<RowValue>> rows{{int32_t(1), QStringLiteral("x")}};
    RowReader reader(Columns(), RowReader::Over(rows));
    std::vector<RowValue> out(2);
    // Read has not been called yet, so a row that exists in the sequence does not count as
    // current.
    for (const auto& call : std::vector<std::function<void()>>{[&] { reader.GetValue(0); }, [&] { reader.IsDBNull(0); },
                                                               [&] { reader.GetValues(out); }})
        EXPECT_EQ(FailureOf(call), "There is no row to read.");
    ASSERT_TRUE(reader.Read());
    // The row has slots 0 and 1, so 2 is the first index past the end.
    EXPECT_THROW(reader.GetValue(2), std::out_of_range);
    EXPECT_THROW(reader.GetValue(-1), std::out_of_range);
    EXPECT_THROW(reader.GetName(2), std::out_of_range);
}

TEST(RowReader, CloseEndsReadingWithoutAdvancingTheSequence) {
    // The second row is there so that the false from Read after Close cannot come from the
    // sequence running out.
    const std::vector<std::vector<RowValue>> rows{{int32_t(1), RowValue()}, {int32_t(2), RowValue()}};
    int pulled = 0;
    auto over = RowReader::Over(rows);
    RowReader reader(Columns(), [&]() {
        ++pulled;
        return over();
    });
    ASSERT_TRUE(reader.Read());
    reader.Close();
    // Close alone keeps the current row; the next Read drops it.
    EXPECT_TRUE(reader.GetValue(0) == RowValue(int32_t(1)));
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(pulled, 1);
    EXPECT_EQ(FailureOf([&] { reader.GetValue(0); }), "There is no row to read.");
}

TEST(RowReader, GetValuesCopiesAsManySlotsAsBothSidesHold) {
    const std::vector<std::vector<RowValue>> rows{{int32_t(7), RowValue()}};
    RowReader reader(Columns(), RowReader::Over(rows));
    ASSERT_TRUE(reader.Read());
    // Four slots against a row of two: min(4, 2) = 2 are written, and slots 2 and 3 must keep
    // their old text.
    std::vector<RowValue> longer(4, RowValue(QStringLiteral("untouched")));
    EXPECT_EQ(reader.GetValues(longer), 2);
    EXPECT_TRUE(longer[0] == RowValue(int32_t(7)));
    EXPECT_TRUE(longer[1] == RowValue(DbNull{}));
    EXPECT_TRUE(longer[2] == RowValue(QStringLiteral("untouched")));
    std::vector<RowValue> shorter(1);
    EXPECT_EQ(reader.GetValues(shorter), 1);
    EXPECT_TRUE(shorter[0] == RowValue(int32_t(7)));
}

TEST(RowReader, DescribesItsColumnsByNameAndType) {
    // The sequence ends at once, because the column questions below need no current row.
    RowReader reader(SharedList<ColumnFill>{Fill(QStringLiteral("Email"), QStringLiteral("nvarchar(50)")),
                                            Fill(QStringLiteral("Age"), QStringLiteral("tinyint")),
                                            Fill(QStringLiteral("Seen"), QStringLiteral("datetimeoffset(3)")),
                                            Fill(QStringLiteral("Doc"), QStringLiteral("xml"))},
                     [] { return std::optional<RowReader::Row>(); });
    EXPECT_EQ(reader.FieldCount(), 4);
    EXPECT_EQ(reader.GetName(0), QStringLiteral("Email"));
    // The lookup ignores case: "EMAIL" finds "Email" at 0. For an unknown column the message is
    // just the name asked for.
    EXPECT_EQ(reader.GetOrdinal(u"EMAIL"), 0);
    EXPECT_EQ(FailureOf([&] { reader.GetOrdinal(u"Phone"); }), "Phone");
    // The type name comes without its length: nvarchar(50) gives nvarchar.
    EXPECT_EQ(reader.GetDataTypeName(0), QStringLiteral("nvarchar"));
    EXPECT_EQ(reader.GetFieldType(1), RowValueKind::Byte);
    EXPECT_EQ(reader.GetFieldType(2), RowValueKind::DateTimeOffset);
    EXPECT_EQ(reader.GetFieldType(3), RowValueKind::Text);
}

TEST(ColumnFill, ComparesByValueAndPrintsEveryMember) {
    const ColumnFill a = Fill(QStringLiteral("Id"), QStringLiteral("int"));
    ColumnFill b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.Chosen = true;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.IsWritten());
    // Role alone decides here: b is still Chosen, yet a server-filled column is not written.
    b.Role = ColumnRole::Server;
    EXPECT_FALSE(b.IsWritten());
    // Printed from a, which the changes to b did not touch, hence Chosen = False and IsWritten =
    // True.
    const QString text = a.ToString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ColumnFill { Column = ColumnInfo { Name = Id,"))) << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(", Role = Value, Generator = default, Rule = ValueRule { Min = , Max = , "
                                     "From = , To = , Values = [], Pattern = , NullPercent = 0, Unique = "
                                     "False, Query = , File = , FileColumn =  }, Why = , Name = Id, Chosen = "
                                     "False, IsWritten = True }")))
        << text.toStdString();
}

}  // namespace
