// Values read from the wire held to their column's metadata and to the
// limits of the protocol, driven from bytes.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/RowReader.h"
#include "Platform/Tds/Protocol/Tokens.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"
#include "tests/Tds/TdsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;

namespace {

using Vantrel::Testing::Tds::Hex;

ColumnMetadata Column(const char* typeInfo, const char* name = "Amount") {
    MemorySource in(Hex(typeInfo));
    ColumnMetadata c;
    c.Type = ReadTypeInfo(in);
    c.Name = QString::fromUtf8(name);
    return c;
}

// Reads one ROW of the column; the failure's text, "" when none.
QString RowFailure(const ColumnMetadata& column, const QByteArray& value, bool skip = false) {
    MemorySource in(value);
    TextCodecs codecs;
    std::vector<RowValue> row;
    try {
        ReadRow(in, {column}, RowForm::Plain, skip, codecs, row);
    } catch (const TdsProtocolException& e) {
        return e.Message();
    }
    return {};
}

struct Case {
    const char* Name;
    const char* TypeInfo;
    const char* Value;
    int Padding;        // bytes of 'x' after the value
    const char* Fault;  // part of the protocol error's detail
    bool LengthFault;   // found when the value is skipped, too
};

}  // namespace

TEST(TdsValueChecks, ValuesTheirColumnCannotHoldAreProtocolErrorsNamingTheColumn) {
    const Case cases[] = {
        {"datetime with a time of five days", "6f08", "08 00000000 008ab907", 0, "time of day", false},
        {"datetime of day 2^31 - 1", "3d", "ffffff7f 00000000", 0, "1753 to 9999", false},
        {"smalldatetime 1440 minutes past midnight", "3a", "0000 a005", 0, "minutes past midnight", false},
        {"time(7) of 24 hours", "2907", "05 00c0692ac9", 0, "24 hours", false},
        {"sql_variant time of scale 8", "62 501f0000", "06000000 29 01 08 000000", 0, "scale of 8", false},
        {"sql_variant datetime2 of scale 9", "62 501f0000", "0b000000 2a 01 09 0000000000 000000", 0, "scale of 9",
         false},
        {"sql_variant decimal of precision 0", "62 501f0000", "09000000 6a 02 00 00 01 01000000", 0, "precision 0",
         false},
        {"decimal(5,2) with six digits", "6a 05 05 02", "05 01 a0860100", 0, "precision of 5", false},
        {"datetimeoffset 16 hours from UTC", "2b00", "08 000000 000000 c003", 0, "14 hours", false},
        {"int sending 8 bytes", "2604", "08 0100000000000000", 0, "type int in 8 bytes", true},
        {"int sending 1 byte", "2604", "01 01", 0, "type int in 1 bytes", true},
        {"uniqueidentifier of 8 bytes", "2410", "08 0102030405060708", 0, "type uniqueidentifier in 8 bytes", true},
        {"nvarchar(10) with 100 characters", "e7 1400 0904d00034", "c800", 200, "200 bytes in a nvarchar column of 20",
         true},
        {"binary(4) with 6 bytes", "ad 0400", "0600 010203040506", 0, "6 bytes in a binary column of 4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray value = Hex(c.Value) + QByteArray(c.Padding, 'x');
        const QString failure = RowFailure(Column(c.TypeInfo), value);
        EXPECT_TRUE(failure.contains(QStringLiteral("in column Amount"))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.Fault))) << failure.toStdString();
        if (c.LengthFault) {
            EXPECT_FALSE(RowFailure(Column(c.TypeInfo), value, true).isEmpty()) << "skipped unchecked";
        }
    }
}

TEST(TdsValueChecks, RowsOfAResultWithoutColumnsAreRefused) {
    MemorySource in(Hex("00"));
    TextCodecs codecs;
    std::vector<RowValue> row;
    EXPECT_THROW(ReadRow(in, {}, RowForm::Plain, false, codecs, row), TdsProtocolException);
}

TEST(TdsValueChecks, ValuesOfTheRightSizeAreReadAsBefore) {
    TextCodecs codecs;
    struct Good {
        const char* TypeInfo;
        const char* Value;
        RowValue Expected;
    };
    const Good cases[] = {
        {"6f08", "08 00000000 ff818b01", DateTime(1900, 1, 1, 23, 59, 59, 9970000)},
        {"3a", "ffff 9f05", DateTime(2079, 6, 6, 23, 59)},
        {"6a 05 05 02", "05 00 9f860100", Decimal::Parse(u"-999.99")},
        {"ad 0400", "0400 01020304", QByteArray("\x01\x02\x03\x04", 4)},
        // A nullable binary(4) made with ANSI_PADDING OFF keeps its values trimmed.
        {"ad 0400", "0200 0102", QByteArray("\x01\x02", 2)},
        {"e7 1400 0904d00034", "1400 6100620063006400650066006700680069006a00", QStringLiteral("abcdefghij")},
        {"62 501f0000", "08000000 29 01 07 0000000000", TimeSpan(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeInfo);
        MemorySource in(Hex(c.Value));
        EXPECT_TRUE(ReadValue(in, Column(c.TypeInfo).Type, codecs) == c.Expected);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(TdsValueChecks, AShortFixedLengthValueIsRefusedUnlessItsColumnIsNullable) {
    // A NOT NULL char(n), nchar(n) or binary(n) value is always padded to n;
    // only a nullable column made with ANSI_PADDING OFF keeps values trimmed.
    struct Fixed {
        const char* Name;
        const char* TypeInfo;
        const char* Short;  // a value shorter than its column
        const char* Full;   // a value that fills it
        const char* Fault;
    };
    const Fixed cases[] = {
        {"binary(4)", "ad 0400", "0200 0102", "0400 01020000", "2 bytes in a NOT NULL binary column of 4"},
        {"nchar(3)", "ef 0600 0904d00034", "0200 6100", "0600 610020002000", "2 bytes in a NOT NULL nchar column of 6"},
        {"char(3)", "af 0300 0904d00034", "0200 6162", "0300 616220", "2 bytes in a NOT NULL char column of 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ColumnMetadata notNull = Column(c.TypeInfo);
        ColumnMetadata nullable = notNull;
        nullable.Flags = 0x0001;
        for (const bool skip : {false, true}) {
            const QString failure = RowFailure(notNull, Hex(c.Short), skip);
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.Fault))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(QStringLiteral("in column Amount"))) << failure.toStdString();
            EXPECT_EQ(RowFailure(notNull, Hex(c.Full), skip), QString());
            EXPECT_EQ(RowFailure(nullable, Hex(c.Short), skip), QString());
        }
    }
    // The nullable column's short value is read as sent.
    MemorySource in(Hex("0200 6162"));
    TextCodecs codecs;
    std::vector<RowValue> row;
    ColumnMetadata nullable = Column("af 0300 0904d00034");
    nullable.Flags = 0x0001;
    ReadRow(in, {nullable}, RowForm::Plain, false, codecs, row);
    EXPECT_TRUE(row.at(0) == RowValue(QStringLiteral("ab")));
}

namespace {

// Virtual memory of this process in bytes.
rlim_t VirtualMemory() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// Parses each input under a memory limit far below what its lengths claim;
// exits 0 when every one is refused as a protocol error, 1 otherwise.
[[noreturn]] void ParseUnderMemoryLimit() {
    const rlim_t limit = VirtualMemory() + (rlim_t(256) << 20);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    struct Input {
        const char* TypeInfo;  // "" for a FEDAUTHINFO token
        const char* Bytes;
    };
    const Input inputs[] = {
        // sql_variant of 2^31 bytes (varbinary base type): once a negative length and a copy out of bounds
        {"62 501f0000", "00000080 a5 02 1000 0102"},
        // sql_variant longer than 8016 bytes
        {"62 ffffffff", "00200000 a5 02 1000 0102"},
        // image of almost 2 GB announced, four bytes sent
        {"22 ffffff7f", "10 00000000000000000000000000000000 0000000000000000 f0ffff7f 01020304"},
        // varbinary(max) of almost 2 GB announced in its total, then in one chunk
        {"a5 ffff", "00ffff7f00000000 04000000 01020304"},
        {"a5 ffff", "feffffffffffffff 00ffff7f 01020304"},
        // chunks beyond the total
        {"a5 ffff", "0200000000000000 04000000 01020304 00000000"},
        // FEDAUTHINFO of almost 4 GB announced
        {"", "f0ffffff 02000000 01 02000000 16000000"},
    };
    TextCodecs codecs;
    for (const auto& input : inputs) {
        MemorySource in(Hex(input.Bytes));
        try {
            if (*input.TypeInfo) {
                MemorySource type(Hex(input.TypeInfo));
                ReadValue(in, ReadTypeInfo(type), codecs);
            } else {
                ParseFedAuthInfo(in);
            }
            std::fprintf(stderr, "accepted: %s\n", input.Bytes);
            std::_Exit(1);
        } catch (const TdsProtocolException&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", input.Bytes, e.what());
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}

}  // namespace

TEST(TdsValueLimits, LengthsBeyondWhatArrivesOrWhatTheValueMayHoldAreRefusedWithoutLargeAllocations) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not go with AddressSanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ParseUnderMemoryLimit(), ::testing::ExitedWithCode(0), "");
}
