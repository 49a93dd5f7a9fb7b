#include "Platform/Types/RowValue.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vantrel::Platform;

namespace {

TEST(RowValue, KindNamesAreDistinctAndNamed) {
    std::set<QString> names;
    for (int k = 0; k <= int(RowValueKind::Guid); ++k) {
        QString name = KindName(RowValueKind(k));
        EXPECT_FALSE(name.isEmpty());
        names.insert(name);
    }
    EXPECT_EQ(names.size(), size_t(RowValueKind::Guid) + 1);
    EXPECT_EQ(KindName(RowValueKind::Text), "text");
    EXPECT_EQ(KindName(RowValueKind::Int64), "64-bit integer");
}

TEST(RowValue, KindOfAndDebugString) {
    struct Case {
        RowValue value;
        RowValueKind kind;
        const char* debug;
    };
    const Case cases[] = {
        {RowValue{}, RowValueKind::Absent, "absent value <absent>"},
        {DbNull{}, RowValueKind::Null, "NULL NULL"},
        {QStringLiteral("ab"), RowValueKind::Text, "text \"ab\""},
        {true, RowValueKind::Flag, "flag true"},
        {uint8_t(7), RowValueKind::Byte, "8-bit unsigned integer 7"},
        {int16_t(-3), RowValueKind::Int16, "16-bit integer -3"},
        {int32_t(42), RowValueKind::Int32, "32-bit integer 42"},
        {int64_t(-9), RowValueKind::Int64, "64-bit integer -9"},
        {Decimal::Parse(u"12.50"), RowValueKind::Decimal, "decimal number 12.50"},
        {1.5f, RowValueKind::Single, "32-bit floating number 1.5"},
        {0.25, RowValueKind::Double, "64-bit floating number 0.25"},
        {QByteArray("\x01\xff", 2), RowValueKind::Bytes, "byte string 0x01FF"},
        {DateTime(2024, 3, 5), RowValueKind::DateTime, "date-time 2024-03-05T00:00:00.0000000"},
        {TimeSpan(TimeSpan::TicksPerHour), RowValueKind::TimeSpan, "time span 01:00:00"},
        {Guid::Empty, RowValueKind::Guid, "GUID 00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        EXPECT_EQ(KindOf(c.value), c.kind);
        EXPECT_EQ(DebugString(c.value).toStdString(), c.debug);
        EXPECT_EQ(IsNullOrAbsent(c.value), c.kind == RowValueKind::Absent || c.kind == RowValueKind::Null);
    }
}

}  // namespace
