// Type texts of columns, parameters and alias types, and the smaller readers
// of catalog values.

#include "Sql/Schema/SqlTypeNames.h"

#include "Sql/Schema/SchemaReader.h"
#include "Sql/SqlTarget.h"
#include "tests/Sql/SqlTestSupport.h"

#include <gtest/gtest.h>

namespace Vantrel::Testing::Sql {
namespace {

using Vantrel::Sql::Schema::SchemaReader;
namespace SqlTypeNames = Vantrel::Sql::Schema::SqlTypeNames;

TEST(SqlTypeNamesTest, FormatsEachGroupOfTypes) {
    struct Case {
        const char* Name;
        const char* Schema;
        bool UserDefined;
        // MaxLength counts bytes, as the nvarchar row shows: 100 at two bytes per character gives
        // nvarchar(50), while char and binary keep their number unchanged.
        int MaxLength, Precision, Scale;
        const char* Expected;
    };
    // A length of -1 becomes max for nvarchar and varbinary, but geography with the same -1 stays
    // bare. The time types take their suffix from Scale, so datetime2 with 27 and 7 gives
    // datetime2(7), and float drops its 53. Name matching is case-sensitive: NVARCHAR passes
    // through without a length. The last row shows that the UserDefined flag and schema win over a
    // built-in name.
    const Case cases[] = {
        {"nvarchar", "sys", false, 100, 0, 0, "nvarchar(50)"},
        {"nchar", "sys", false, 2, 0, 0, "nchar(1)"},
        {"nvarchar", "sys", false, -1, 0, 0, "nvarchar(max)"},
        {"varbinary", "sys", false, -1, 0, 0, "varbinary(max)"},
        {"char", "sys", false, 10, 0, 0, "char(10)"},
        {"binary", "sys", false, 16, 0, 0, "binary(16)"},
        {"decimal", "sys", false, 9, 18, 2, "decimal(18,2)"},
        {"numeric", "sys", false, 5, 5, 0, "numeric(5,0)"},
        {"datetime2", "sys", false, 8, 27, 7, "datetime2(7)"},
        {"time", "sys", false, 3, 8, 0, "time(0)"},
        {"datetimeoffset", "sys", false, 10, 34, 3, "datetimeoffset(3)"},
        {"float", "sys", false, 8, 53, 0, "float"},
        {"geography", "sys", false, -1, 0, 0, "geography"},
        {"NVARCHAR", "sys", false, 100, 0, 0, "NVARCHAR"},
        {"Phone", "dbo", true, 20, 0, 0, "dbo.Phone"},
        {"nvarchar", "dbo", true, 100, 0, 0, "dbo.nvarchar"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every row that fails.
    for (const Case& c : cases)
        EXPECT_EQ(SqlTypeNames::Format(QString::fromUtf8(c.Name), QString::fromUtf8(c.Schema), c.UserDefined,
                                       int16_t(c.MaxLength), uint8_t(c.Precision), uint8_t(c.Scale)),
                  QString::fromUtf8(c.Expected));
}

TEST(SqlTypeNamesTest, FileSizesTurnIntoMegabytes) {
    EXPECT_EQ(SchemaReader::ToMaxSize(-1), std::nullopt);
    // The input counts 8 KB pages, 128 to a megabyte: 268435456 / 128 = 2097152.
    EXPECT_EQ(SchemaReader::ToMaxSize(268435456), 2097152);
    // Part megabytes are cut off, not rounded: 255 / 128 gives 1.
    EXPECT_EQ(SchemaReader::ToMaxSize(255), 1);
    // Zero stays a real size; of these inputs only -1 yields no value.
    EXPECT_EQ(SchemaReader::ToMaxSize(0), 0);
}

TEST(SqlTargetTest, TargetsCompareOrdinallyAndPrintTheirSignInByName) {
    using Vantrel::Sql::SqlSignIn;
    using Vantrel::Sql::SqlTarget;
    // Members are filled by position, so reordering SqlTarget's strings would still compile but
    // change the meaning here.
    const SqlTarget a{QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false, QStringLiteral("sa")};
    SqlTarget b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    // Only letter case differs now, which is enough to make the targets unequal.
    b.Server = QStringLiteral("SRV");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.ToString(),
              u"SqlTarget { Server = srv, Database = Sales, SignIn = SqlLogin, TrustServerCertificate = False, "
              u"UserName = sa }");
    // An empty user name still prints its label, leaving two spaces before the brace.
    EXPECT_EQ(SqlTarget({QStringLiteral("s"), QStringLiteral("d"), SqlSignIn::Entra, true, {}}).ToString(),
              u"SqlTarget { Server = s, Database = d, SignIn = Entra, TrustServerCertificate = True, UserName =  }");
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
