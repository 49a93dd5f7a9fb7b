#include "tests/support/tds-peer/Samples.h"

namespace Vantrel::Testing::TdsPeer {

using namespace Platform;

namespace {

std::vector<Column> Columns() {
    using T = SqlType;
    std::vector<Column> cols = {
        ColumnOf("ti", T::TinyInt),
        ColumnOf("si", T::SmallInt),
        ColumnOf("i", T::Int, 0, false),
        ColumnOf("bi", T::BigInt),
        ColumnOf("b", T::Bit),
        ColumnOf("d", T::Decimal),
        ColumnOf("n", T::Numeric),
        ColumnOf("m", T::Money),
        ColumnOf("sm", T::SmallMoney),
        ColumnOf("f", T::Float),
        ColumnOf("r", T::Real),
        ColumnOf("dt", T::Date),
        ColumnOf("tm", T::Time),
        ColumnOf("dtm", T::DateTime),
        ColumnOf("dt2", T::DateTime2),
        ColumnOf("sdt", T::SmallDateTime),
        ColumnOf("dto", T::DateTimeOffset),
        ColumnOf("c", T::Char, 3),
        ColumnOf("vc", T::VarChar, 10),
        ColumnOf("tx", T::Text),
        ColumnOf("nc", T::NChar, 2),
        ColumnOf("nvc", T::NVarChar, 20),
        ColumnOf("ntx", T::NText),
        ColumnOf("bin", T::Binary, 2),
        ColumnOf("vb", T::VarBinary, 8),
        ColumnOf("img", T::Image),
        ColumnOf("g", T::UniqueIdentifier),
        ColumnOf("x", T::Xml),
        ColumnOf("sv", T::SqlVariant),
        ColumnOf("rv", T::RowVersion, 0, false),
        ColumnOf("vcm", T::VarChar, Column::Max),
        ColumnOf("nvcm", T::NVarChar, Column::Max),
        ColumnOf("vbm", T::VarBinary, Column::Max),
    };
    cols[5].Precision = 38;
    cols[5].Scale = 4;
    cols[6].Precision = 5;
    cols[6].Scale = 0;
    cols[12].Scale = 7;
    cols[14].Scale = 7;
    cols[16].Scale = 7;
    return cols;
}

std::vector<RowValue> Limits() {
    return {
        uint8_t(255),
        int16_t(32767),
        int32_t(INT32_MIN),
        int64_t(INT64_MAX),
        true,
        Decimal::Parse(u"7922816251426433759354395.0335"),
        Decimal::Parse(u"-99999"),
        Decimal::Parse(u"922337203685477.5807"),
        Decimal::Parse(u"-214748.3648"),
        1.7976931348623157e308,
        -3.4028235e38f,
        DateTime(9999, 12, 31),
        TimeSpan(863999999999),
        DateTime(9999, 12, 31, 23, 59, 59, 9970000),
        DateTime::MaxValue,
        DateTime(2079, 6, 6, 23, 59),
        DateTimeOffset(DateTime(9999, 12, 31, 10, 0, 0), TimeSpan(-(10 * TimeSpan::TicksPerHour))),
        QStringLiteral("abc"),
        QStringLiteral("\u20ac10"),
        QStringLiteral("long text"),
        QStringLiteral("\u3042b"),
        QStringLiteral("\U0001F600 emoji"),
        QStringLiteral("ntext"),
        QByteArray("\x00\xff", 2),
        QByteArray("\x01\x02\x03", 3),
        QByteArray(3, '\x7f'),
        Guid::Parse(u"01234567-89ab-cdef-0123-456789abcdef"),
        QStringLiteral("<r a=\"1\"/>"),
        int64_t(-7),
        QByteArray("\x00\x00\x00\x00\x00\x00\x07\xd1", 8),
        QString(9000, QLatin1Char('v')),
        QString(5000, QChar(0x00e9)),
        QByteArray(70000, '\x42'),
    };
}

}  // namespace

EveryTypeSample EveryType() {
    EveryTypeSample sample{Columns(), Limits(), {}};
    sample.Nulls.assign(sample.Columns.size(), DbNull{});
    sample.Nulls[2] = int32_t(0);
    sample.Nulls[29] = QByteArray(8, '\x01');
    return sample;
}

ResultSet TextVariants() {
    struct Text {
        const char* Name;
        SqlType Base;
        int CodePage;
        QString Value;
    };
    const Text texts[] = {
        {"v_varchar", SqlType::VarChar, 1252, QStringLiteral("Gr\u00f6\u00dfe")},
        {"v_varchar_932", SqlType::VarChar, 932, QStringLiteral("\u6771\u4eac\uff71")},
        {"v_char", SqlType::Char, 1252, QStringLiteral("ab  ")},
        {"v_nvarchar", SqlType::NVarChar, 1252, QStringLiteral("\U0001F600 ok")},
        {"v_nchar", SqlType::NChar, 1252, QStringLiteral("\u00e4  ")},
    };
    ResultSet rs;
    rs.Rows.emplace_back();
    for (const auto& t : texts) {
        Column c = ColumnOf(QString::fromUtf8(t.Name), SqlType::SqlVariant);
        c.VariantText = t.Base;
        c.CodePage = t.CodePage;
        rs.Columns.push_back(c);
        rs.Rows.back().push_back(t.Value);
    }
    return rs;
}

}  // namespace Vantrel::Testing::TdsPeer
