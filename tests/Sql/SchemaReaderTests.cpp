// The schema reader against the loopback TDS peer, scripted with the catalog
// of a small but varied database.

#include "Sql/Schema/SchemaReader.h"

#include "Platform/Tds/SqlErrors.h"
#include "Sql/Schema/CatalogCodes.h"
#include "Sql/SqlFailures.h"
#include "tests/Sql/SqlTestSupport.h"
#include "tests/support/catalog/CatalogFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <thread>

namespace Vantrel::Testing::Sql {
namespace {

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using Platform::DbNull;
using Vantrel::Sql::InvalidOperationException;
using Vantrel::Sql::Schema::DatabaseSchema;
using Vantrel::Sql::Schema::SchemaReader;

const QString GoldenFile = QStringLiteral("tests/Sql/SalesSchema.txt");

// The schema read through the peer answering with `server` and `catalog`.
DatabaseSchema ReadThrough(std::vector<Peer::ResultSet> server, std::vector<Peer::ResultSet> catalog) {
    auto peer = StartPeer(CatalogFixture::Handler(std::move(server), std::move(catalog)));
    auto connection = OpenConnection(*peer);
    return SchemaReader::Read(*connection, {});
}

// The failure a read through the peer ends with, as the user's sentence.
template <class Failure>
QString FailureOf(std::vector<Peer::ResultSet> server, std::vector<Peer::ResultSet> catalog) {
    try {
        ReadThrough(std::move(server), std::move(catalog));
    } catch (const Failure& failure) {
        return failure.Message();
    }
    ADD_FAILURE() << "the read did not fail as expected";
    return QString();
}

TEST(SchemaReader, ReadsTheWholeSalesDatabaseAsItsGoldenText) {
    DatabaseSchema schema = ReadThrough(CatalogFixture::SalesServer(), CatalogFixture::SalesCatalog());
    EXPECT_TRUE(schema.Server.startsWith(u"localhost,"));
    schema.Server = QStringLiteral("localhost");  // without the peer's port
    const QString actual = Pretty(schema.ToString());
    if (qEnvironmentVariable("VANTREL_WRITE_GOLDEN") == u"1") {
        QFile file(SourceDir() + u'/' + GoldenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
    }
    const QStringList expected = SourceFile(GoldenFile).split(u'\n');
    const QStringList lines = actual.split(u'\n');
    for (qsizetype i = 0; i < std::max(expected.size(), lines.size()); ++i) {
        ASSERT_EQ(lines.value(i), expected.value(i)) << "line " << i + 1 << " of " << GoldenFile.toStdString();
    }
}

TEST(SchemaReader, KeepsTheRulesThatMatterToTheScrambleEngine) {
    const DatabaseSchema schema = ReadThrough(CatalogFixture::SalesServer(), CatalogFixture::SalesCatalog());
    // The server name is the connection's data source, not the server's own name.
    EXPECT_TRUE(schema.Server.startsWith(u"localhost,"));
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.ServerInfo->Name, u"SQLPROD01");
    EXPECT_EQ(schema.ServerInfo->Product(), u"SQL Server 2022");

    const auto table = [&](const QString& name) {
        for (const auto& t : schema.Tables)
            if (t.FullName() == name)
                return t;
        ADD_FAILURE() << "no table " << name.toStdString();
        return Vantrel::Sql::Schema::TableInfo{};
    };
    const auto customer = table(QStringLiteral("dbo.Customer"));
    const auto column = [&](const QString& name) {
        for (const auto& c : customer.Columns)
            if (c.Name == name)
                return c;
        return Vantrel::Sql::Schema::ColumnInfo{};
    };
    EXPECT_EQ(column(QStringLiteral("Phone")).Type, u"dbo.Phone");
    EXPECT_EQ(column(QStringLiteral("Phone")).BaseType, u"varchar(20)");
    EXPECT_EQ(column(QStringLiteral("Discount")).BaseType, u"decimal(19,4)");
    EXPECT_EQ(column(QStringLiteral("Email")).Type, u"nvarchar(200)");
    EXPECT_EQ(column(QStringLiteral("Email")).MaskingFunction, u"email()");
    EXPECT_EQ(column(QStringLiteral("Email")).Description, u"Primary contact address.");
    ASSERT_TRUE(column(QStringLiteral("TaxId")).Encryption);
    EXPECT_EQ(column(QStringLiteral("TaxId")).Encryption->KeyName, u"CEK_Auto1");
    ASSERT_TRUE(customer.PrimaryKey());
    EXPECT_EQ(customer.PrimaryKey()->Name, u"PK_Customer");
    EXPECT_EQ(customer.Indexes[1].IncludedColumns().front().Name, u"Email");

    // The CLR type has no base type, and the type read under a hidden schema is kept.
    ASSERT_EQ(schema.UserTypes.size(), 5u);
    EXPECT_EQ(schema.UserTypes[3].FullName(), u"dbo.Point");
    EXPECT_FALSE(schema.UserTypes[3].BaseType.has_value());
    EXPECT_EQ(schema.UserTypes[0].BaseType, u"decimal(19,4)");
    EXPECT_EQ(schema.UserTypes[4].Columns.size(), 2u);
    EXPECT_EQ(table(QStringLiteral("graph.City")).Columns[1].BaseType, u"dbo.Point");

    // Names the login may not see are read as empty, and the read goes on.
    EXPECT_EQ(column(QStringLiteral("Nickname")).Type, u".Name");
    const auto auditLog = table(QStringLiteral("dbo.AuditLog"));
    ASSERT_EQ(auditLog.ForeignKeys.size(), 1u);
    EXPECT_EQ(auditLog.ForeignKeys[0].ReferencedFullName(), u".");
    EXPECT_EQ(schema.Sequences[2].Type, u"");
    EXPECT_FALSE(schema.Permissions[0].Target.has_value());

    // A description whose value is NULL is empty text, not absent.
    EXPECT_EQ(schema.Views[0].Description, QString());
    EXPECT_TRUE(schema.Views[0].Description.has_value());
    EXPECT_FALSE(schema.Views[1].Description.has_value());

    // Graph, temporal, external and memory-optimized traits.
    EXPECT_EQ(table(QStringLiteral("graph.Person")).Kind, Vantrel::Sql::Schema::TableKind::Node);
    EXPECT_EQ(table(QStringLiteral("graph.Knows")).EdgeConstraints[0].Connections.size(), 2u);
    EXPECT_EQ(table(QStringLiteral("sales.Order")).HistoryTable, u"sales.OrderHistory");
    EXPECT_TRUE(table(QStringLiteral("dbo.RemoteSales")).External);
    EXPECT_FALSE(table(QStringLiteral("dbo.RemoteStock")).External);
    EXPECT_TRUE(table(QStringLiteral("sales.Product")).IsMemoryOptimized);
    EXPECT_EQ(table(QStringLiteral("sales.OrderHistory")).Space, (Vantrel::Sql::Schema::TableSpace{0, 0, 0, 0}));
    EXPECT_FALSE(table(QStringLiteral("sales.Product")).Space);
}

// The names of the columns each SELECT at the top of `sql` returns (the last
// identifier of each item, or its alias), in order; a statement run through
// sys.sp_executesql counts as written in place.
std::vector<QStringList> SelectedColumns(QString sql) {
    static const QRegularExpression executed(u"sp_executesql\\s+N'((?:[^']|'')*)'"_s);
    for (auto match = executed.match(sql); match.hasMatch(); match = executed.match(sql))
        sql.replace(match.capturedStart(), match.capturedLength(), match.captured(1).replace(u"''"_s, u"'"_s));
    static const QRegularExpression comment(u"--[^\\n]*"_s);
    sql.remove(comment);

    static const QRegularExpression word(u"^[A-Za-z_]+"_s);
    static const QRegularExpression alias(u"(?:\\bAS\\s+|\\.|^)(\\w+)\\s*$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    std::vector<QStringList> selects;
    QStringList* items = nullptr;  // of the SELECT being read
    qsizetype itemStart = 0;
    int depth = 0;
    const auto endItem = [&](qsizetype end) {
        const QString item = sql.mid(itemStart, end - itemStart).trimmed();
        const auto name = alias.match(item);
        items->push_back(name.hasMatch() ? name.captured(1) : u"?"_s + item);
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            i = sql.indexOf(u'\'', i + 1);
            continue;
        }
        if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            continue;
        }
        if (depth > 0)
            continue;
        if (items && (c == u',' || c == u';')) {
            endItem(i);
            itemStart = i + 1;
            if (c == u';')
                items = nullptr;
            continue;
        }
        if (!c.isLetter() || (i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_')))
            continue;
        const QString keyword = word.match(QStringView(sql).mid(i)).captured(0).toUpper();
        if (keyword == u"SELECT") {
            selects.emplace_back();
            items = &selects.back();
            i += keyword.size();
            if (QStringView(sql).mid(i).trimmed().startsWith(u"DISTINCT"))
                i = sql.indexOf(u"DISTINCT"_s, i) + 8;
            itemStart = i;
        } else if (items && (keyword == u"FROM" || keyword == u"WHERE" || keyword == u"ORDER")) {
            endItem(i);
            items = nullptr;
        }
    }
    return selects;
}

// The batch's statements split at the "-- N" line that starts each result set.
QStringList ResultSetStatements(const QString& batch) {
    static const QRegularExpression start(u"^-- \\d+ "_s, QRegularExpression::MultilineOption);
    QStringList statements = batch.split(start);
    statements.removeFirst();  // before the first result set
    return statements;
}

TEST(SchemaReader, TheCatalogFixtureNamesTheColumnsTheBatchesSelect) {
    const auto names = [](const std::vector<Peer::Column>& columns) {
        QStringList names;
        for (const Peer::Column& column : columns)
            names.push_back(column.Name);
        return names;
    };
    const QStringList catalog = ResultSetStatements(SchemaReader::CatalogBatch());
    ASSERT_EQ(catalog.size(), Vantrel::Sql::Schema::CatalogSetCount);
    for (int set = 0; set < catalog.size(); ++set) {
        SCOPED_TRACE(testing::Message() << "catalog result set " << set);
        const auto selects = SelectedColumns(catalog[set]);
        ASSERT_FALSE(selects.empty());
        for (const QStringList& selected : selects)  // both branches of an IF
            EXPECT_EQ(selected, names(CatalogFixture::CatalogColumns(set)));
    }
    const auto server = SelectedColumns(SchemaReader::ServerBatch());
    ASSERT_EQ(server.size(), 3u);
    EXPECT_EQ(server[0], names(CatalogFixture::ServerColumns(0)));
    EXPECT_EQ(server[1], names(CatalogFixture::ServerColumns(1)));
    EXPECT_EQ(server[2], names(CatalogFixture::ServerColumns(1)));
}

// Each result set's columns reversed: every one is found by its name.
std::vector<Peer::ResultSet> Reversed(std::vector<Peer::ResultSet> sets) {
    for (Peer::ResultSet& set : sets) {
        std::reverse(set.Columns.begin(), set.Columns.end());
        for (auto& row : set.Rows)
            std::reverse(row.begin(), row.end());
    }
    return sets;
}

TEST(SchemaReader, ReadsEveryColumnByNameWhateverItsPlace) {
    const DatabaseSchema inOrder = ReadThrough(CatalogFixture::SalesServer(), CatalogFixture::SalesCatalog());
    DatabaseSchema reversed =
        ReadThrough(Reversed(CatalogFixture::SalesServer()), Reversed(CatalogFixture::SalesCatalog()));
    reversed.Server = inOrder.Server;  // the other peer's port
    ASSERT_TRUE(reversed.ServerInfo);
    EXPECT_EQ(Pretty(reversed.ToString()), Pretty(inOrder.ToString()));
}

TEST(SchemaReader, AMissingColumnEndsTheReadNamingItAndItsResultSet) {
    struct Case {
        int ResultSet;
        QString Column;
        QString Set;
    };
    const Case cases[] = {
        {0, u"collation_name"_s, u"the database"_s}, {4, u"alias_base_type_name"_s, u"table columns"_s},
        {4, u"max_length"_s, u"table columns"_s},    {14, u"event_types"_s, u"triggers"_s},
        {22, u"class"_s, u"extended properties"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column.toStdString());
        auto catalog = CatalogFixture::SalesCatalog();
        auto& set = catalog[size_t(c.ResultSet)];
        const auto column = std::find_if(set.Columns.begin(), set.Columns.end(),
                                         [&](const Peer::Column& column) { return column.Name == c.Column; });
        ASSERT_NE(column, set.Columns.end());
        const auto at = column - set.Columns.begin();
        set.Columns.erase(column);
        for (auto& row : set.Rows)
            row.erase(row.begin() + at);
        EXPECT_EQ(FailureOf<InvalidOperationException>(CatalogFixture::SalesServer(), catalog),
                  u"The server's answer to the schema query has no column \"%1\" in its result set of %2. Read the "
                  u"schema of SQL Server 2017 or later, Azure SQL Database or Azure SQL Managed Instance."_s.arg(
                      c.Column, c.Set));
    }
}

TEST(SchemaReader, SendsExactlyTheTwoBatchesOfItsSqlFiles) {
    auto peer = StartPeer(CatalogFixture::Handler(CatalogFixture::SalesServer(), CatalogFixture::SalesCatalog()));
    auto connection = OpenConnection(*peer);
    peer->ClearLog();
    SchemaReader::Read(*connection, {});
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Kind, Peer::RequestKind::Batch);
    EXPECT_EQ(requests[0].Sql, SourceFile(QStringLiteral("Sql/Schema/ServerBatch.sql")));
    EXPECT_EQ(requests[1].Kind, Peer::RequestKind::Batch);
    EXPECT_EQ(requests[1].Sql, SourceFile(QStringLiteral("Sql/Schema/CatalogBatch.sql")));
    EXPECT_FALSE(requests[1].Sql.isEmpty());
}

TEST(SchemaReader, FewerThan24ResultSetsFailAfterReadingThemAndMoreAreIgnored) {
    auto catalog = CatalogFixture::SalesCatalog();
    catalog.pop_back();
    EXPECT_EQ(FailureOf<InvalidOperationException>(CatalogFixture::SalesServer(), catalog),
              u"The catalog query returned fewer result sets than expected.");

    catalog = CatalogFixture::SalesCatalog();
    catalog.push_back(catalog[2]);
    EXPECT_EQ(ReadThrough(CatalogFixture::SalesServer(), catalog).Schemas.size(), 3u);
}

TEST(SchemaReader, NoDatabaseRowFailsWithoutASchema) {
    auto catalog = CatalogFixture::SalesCatalog();
    catalog[0].Rows.clear();
    EXPECT_EQ(FailureOf<InvalidOperationException>(CatalogFixture::SalesServer(), catalog),
              u"The catalog query did not return the database.");
}

TEST(SchemaReader, ANullWhereTextIsRequiredEndsTheRead) {
    struct Case {
        int ResultSet;
        int Row;
        int Column;
    };
    const Case cases[] = {{3, 1, 2}, {4, 4, 2}, {5, 0, 3}, {11, 0, 3}, {14, 1, 2}, {22, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result set " << c.ResultSet << " column " << c.Column);
        auto catalog = CatalogFixture::SalesCatalog();
        catalog[size_t(c.ResultSet)].Rows[size_t(c.Row)][size_t(c.Column)] = DbNull{};
        EXPECT_TRUE(
            FailureOf<Platform::Tds::InvalidCastException>(CatalogFixture::SalesServer(), catalog).contains(u"NULL"));
    }
}

// What a login without VIEW DEFINITION, or without rights on some objects, gets
// back as NULL: the read goes on and the text is empty.
TEST(SchemaReader, WhatALoginMayNotSeeReadsAsEmpty) {
    struct Case {
        const char* What;
        int ResultSet;
        int Row;
        int Column;
        std::function<QString(const DatabaseSchema&)> Read;
    };
    const auto table = [](const DatabaseSchema& schema, const char* name) {
        for (const auto& t : schema.Tables)
            if (t.FullName() == QString::fromUtf8(name))
                return t;
        ADD_FAILURE() << "no table " << name;
        return Vantrel::Sql::Schema::TableInfo{};
    };
    const Case cases[] = {
        {"a schema's owner", 2, 2, 2, [](const DatabaseSchema& s) { return s.Schemas[2].Owner; }},
        {"a referenced column", 8, 2, 2,
         [&](const DatabaseSchema& s) { return table(s, "sales.OrderLine").ForeignKeys[1].ReferencedColumns[0]; }},
        {"a check constraint's definition", 9, 0, 3,
         [&](const DatabaseSchema& s) { return table(s, "dbo.Customer").CheckConstraints[0].Definition; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto catalog = CatalogFixture::SalesCatalog();
        catalog[size_t(c.ResultSet)].Rows[size_t(c.Row)][size_t(c.Column)] = DbNull{};
        try {
            const QString text = c.Read(ReadThrough(CatalogFixture::SalesServer(), catalog));
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        } catch (const VantrelException& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
    // The key keeps its column, so the column stays locked against change.
    auto catalog = CatalogFixture::SalesCatalog();
    catalog[8].Rows[2][2] = DbNull{};
    const auto key = table(ReadThrough(CatalogFixture::SalesServer(), catalog), "sales.OrderLine").ForeignKeys[1];
    EXPECT_EQ(key.Columns.Items(),
              (std::vector<QString>{QStringLiteral("ProductCode"), QStringLiteral("ProductVersion")}));
}

TEST(SchemaReader, ServerBatchProblemsLeaveOutServerInfoOnly) {
    struct Case {
        const char* Name;
        std::function<Peer::Reply()> Server;
    };
    const Case cases[] = {
        {"server error", [] { return Peer::Reply().Error(229, QStringLiteral("The SELECT permission was denied.")); }},
        {"no row",
         [] {
             auto server = CatalogFixture::SalesServer();
             server[0].Rows.clear();
             return CatalogFixture::ReplyOf(server);
         }},
        {"one result set",
         [] {
             auto server = CatalogFixture::SalesServer();
             server.pop_back();
             return CatalogFixture::ReplyOf(server);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto peer = StartPeer([&](const Peer::Request& request) {
            if (request.Sql == SchemaReader::ServerBatch())
                return c.Server();
            return CatalogFixture::ReplyOf(CatalogFixture::SalesCatalog());
        });
        auto connection = OpenConnection(*peer);
        const DatabaseSchema schema = SchemaReader::Read(*connection, {});
        EXPECT_FALSE(schema.ServerInfo);
        EXPECT_EQ(schema.Tables.size(), 11u);
    }
}

TEST(SchemaReader, ASlowServerBatchTimesOutAndTheCatalogIsStillRead) {
    auto peer = StartPeer([](const Peer::Request& request) {
        if (request.Sql == SchemaReader::ServerBatch())
            return Peer::Reply().Delay(10s).Rows(CatalogFixture::SalesServer()[0]);
        return CatalogFixture::ReplyOf(CatalogFixture::SalesCatalog());
    });
    auto connection = OpenConnection(*peer);
    const DatabaseSchema schema = SchemaReader::Read(*connection, 1s, {});
    EXPECT_FALSE(schema.ServerInfo);
    EXPECT_EQ(schema.Database, u"Sales");
    EXPECT_GE(peer->Attentions(), 1);
}

TEST(SchemaReader, ServerValuesTheServerLeavesOutTakeTheirDefaults) {
    auto server = CatalogFixture::SalesServer();
    server[0].Rows[0] = {DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}};
    server[1].Rows.clear();
    const DatabaseSchema schema = ReadThrough(server, CatalogFixture::SalesCatalog());
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.ServerInfo->Name, schema.Server);
    EXPECT_EQ(schema.ServerInfo->ProductVersion, u"");
    EXPECT_FALSE(schema.ServerInfo->Edition);
    EXPECT_EQ(schema.ServerInfo->EngineEdition, 0);
    EXPECT_TRUE(schema.ServerInfo->Settings.empty());
}

TEST(SchemaReader, TheCatalogBatchTimesOutWithTheClientsFailure) {
    auto peer = StartPeer([](const Peer::Request& request) {
        if (request.Sql == SchemaReader::CatalogBatch())
            return Peer::Reply().Rows(CatalogFixture::SalesCatalog()[0]).Delay(10s);
        return CatalogFixture::ReplyOf(CatalogFixture::SalesServer());
    });
    auto connection = OpenConnection(*peer);
    EXPECT_THROW(SchemaReader::Read(*connection, 1s, {}), Platform::Tds::SqlTimeoutException);
}

TEST(SchemaReader, CancellingStopsTheReadPromptly) {
    auto peer = StartPeer([](const Peer::Request& request) {
        if (request.Sql == SchemaReader::CatalogBatch())
            return Peer::Reply().Rows(CatalogFixture::SalesCatalog()[0]).Delay(60s);
        return CatalogFixture::ReplyOf(CatalogFixture::SalesServer());
    });
    auto connection = OpenConnection(*peer);
    std::stop_source stop;
    std::jthread canceller([&] {
        peer->WaitForRequests(2, 30s);
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(SchemaReader::Read(*connection, stop.get_token()), OperationCanceledException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(SchemaReader, BatchesRunWithTheirTimeOut) { EXPECT_EQ(SchemaReader::CommandTimeout, 300s); }

TEST(SchemaReader, BatchesOutwaitTheConnectionsShortCommandTimeOut) {
    auto peer = StartPeer([](const Peer::Request& request) {
        Peer::Reply reply = Peer::Reply().Delay(3s);
        for (auto& set : request.Sql == SchemaReader::ServerBatch() ? CatalogFixture::SalesServer()
                                                                    : CatalogFixture::SalesCatalog())
            reply.Rows(std::move(set));
        return reply;
    });
    // Commands of this connection give up after one second unless told otherwise.
    Platform::Tds::SqlConnection connection(
        QStringLiteral("Data Source=localhost,%1;Initial Catalog=Sales;Trust Server Certificate=True;"
                       "Command Timeout=1")
            .arg(peer->Port()));
    auto password = std::make_shared<Platform::Tds::SecureString>(LoginPassword);
    password->MakeReadOnly();
    connection.SetCredential(Platform::Tds::SqlCredential(LoginName, password));
    connection.Open({});
    const DatabaseSchema schema = SchemaReader::Read(connection, {});
    EXPECT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.Tables.size(), 11u);
    EXPECT_EQ(peer->Attentions(), 0);
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
