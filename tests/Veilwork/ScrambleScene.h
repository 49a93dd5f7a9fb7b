#pragma once
// Scenes for the engine's tests: tables described once for both the schema
// model and the loopback server that keeps them in memory, the choices that
// tick them, and runs of the runner with their progress texts recorded.

#include "Sql/Schema/TableScript.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleRunner.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/app-server/ScrambleServer.h"
#include "tests/support/app-server/TableSpec.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Vantrel::Veilwork::Scenes {

namespace Fixture = Vantrel::Testing::SchemaFixture;
namespace Peer = Vantrel::Testing::TdsPeer;
using Platform::DateTime;
using Platform::DbNull;
using Platform::Decimal;
using Platform::RowValue;
using Sql::Schema::ColumnInfo;
using Sql::Schema::DatabaseSchema;
using Sql::Schema::TableInfo;
using Vantrel::Testing::Scramble::ColumnOf;
using Vantrel::Testing::Scramble::ColumnSpec;
using Vantrel::Testing::Scramble::Server;
using Vantrel::Testing::Scramble::TableSpec;
using Row = std::vector<RowValue>;

inline const DateTime Now(2026, 5, 1);

inline ColumnScramble Rule(ScrambleRule rule, std::optional<QString> value = std::nullopt) {
    ColumnScramble c;
    c.Rule = rule;
    c.Value = std::move(value);
    return c;
}

// Ticks the tables with the given column choices.
inline ScrambleOptions Options(std::vector<std::pair<QString, std::vector<std::pair<QString, ColumnScramble>>>> tables,
                               int32_t batchSize = 5000) {
    NameMap<std::optional<TableScramble>>::Map ticked;
    for (auto& [name, columns] : tables) {
        NameMap<ColumnScramble>::Map map;
        for (auto& [column, choice] : columns)
            map.emplace(column, choice);
        ticked.emplace(name, TableScramble{NameMap<ColumnScramble>(std::move(map))});
    }
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(std::move(ticked));
    options.Seed = 1234;
    options.BatchSize = batchSize;
    return options;
}

class Scene {
public:
    explicit Scene(std::vector<TableSpec> tables, std::vector<Sql::Schema::TriggerInfo> triggers = {})
            : tables_(std::move(tables)) {
        std::vector<TableInfo> infos;
        for (const TableSpec& t : tables_) {
            infos.push_back(t.Info());
            server_.Put(t.Quoted(), t.Data());
        }
        for (const auto& trigger : triggers)
            server_.PutTrigger(Sql::Schema::TableScript::QuoteName(*trigger.Schema, trigger.Name), !trigger.IsDisabled);
        schema_ = Fixture::Database(infos, triggers);
    }

    ScramblePlan Plan(const ScrambleOptions& options) const {
        ScramblePlan plan = ScramblePlanner::Plan(schema_, options, Now);
        EXPECT_TRUE(plan.Problems.empty()) << plan.ToString().toStdString();
        return plan;
    }

    std::vector<ScrambledTable> Run(const ScrambleOptions& options, std::stop_token stop = {}) {
        connection_ = server_.Open(settings_);
        server_.ClearLog();
        statuses_.clear();
        return ScrambleRunner::Run(
            *connection_, schema_, Plan(options), options, *options.Seed, Now,
            [this](const QString& text) {
                statuses_.push_back(text);
                if (onStatus_)
                    onStatus_(text);
            },
            stop);
    }

    Server& Db() { return server_; }
    // The connection of the last run, kept open until the next.
    Platform::Tds::SqlConnection& Connection() { return *connection_; }
    const DatabaseSchema& Schema() const { return schema_; }
    const std::vector<QString>& Statuses() const { return statuses_; }
    void OnStatus(std::function<void(const QString&)> f) { onStatus_ = std::move(f); }
    // Settings added to the connection string of the runs (";Command Timeout=1").
    void ConnectWith(QString settings) { settings_ = std::move(settings); }
    std::vector<Row> Committed(const QString& quoted) const { return server_.Committed().Tables.at(quoted).Sorted(); }

    // The statements and loads sent, in order, as short texts ("Begin", the SQL, "BulkLoad").
    std::vector<QString> Sent() const {
        std::vector<QString> sent;
        for (const auto& r : server_.Requests()) {
            switch (r.Kind) {
            case Peer::RequestKind::Transaction:
                sent.push_back(r.Transaction == Peer::TransactionRequest::Begin    ? QStringLiteral("Begin")
                               : r.Transaction == Peer::TransactionRequest::Commit ? QStringLiteral("Commit")
                                                                                   : QStringLiteral("Rollback"));
                break;
            case Peer::RequestKind::BulkLoad: sent.push_back(QStringLiteral("BulkLoad")); break;
            default: sent.push_back(r.Sql);
            }
        }
        return sent;
    }

    // The keyset reads sent, with their parameters.
    std::vector<Peer::Request> Reads() const {
        std::vector<Peer::Request> reads;
        for (const auto& r : server_.Requests())
            if (r.Sql.startsWith(QStringLiteral("SELECT TOP (@rows)")))
                reads.push_back(r);
        return reads;
    }

private:
    std::vector<TableSpec> tables_;
    Server server_;
    DatabaseSchema schema_;
    std::vector<QString> statuses_;
    std::function<void(const QString&)> onStatus_;
    QString settings_;
    std::unique_ptr<Platform::Tds::SqlConnection> connection_;
};

inline const Peer::Parameter* Param(const Peer::Request& r, const char* name) {
    for (const auto& p : r.Parameters)
        if (p.Name == QLatin1String(name))
            return &p;
    return nullptr;
}

// dbo.People: identity key, an e-mail, a nullable phone, a kept name, notes and a status.
inline TableSpec People(int rows) {
    TableSpec t{QStringLiteral("dbo.People"),
                {{QStringLiteral("Id"), QStringLiteral("int"), false, true},
                 {QStringLiteral("Email"), QStringLiteral("nvarchar(200)")},
                 {QStringLiteral("Phone"), QStringLiteral("varchar(30)")},
                 {QStringLiteral("Name"), QStringLiteral("nvarchar(100)")},
                 {QStringLiteral("Notes"), QStringLiteral("nvarchar(400)")},
                 {QStringLiteral("Status"), QStringLiteral("varchar(10)")}},
                {QStringLiteral("Id")},
                {}};
    for (int i = 1; i <= rows; ++i)
        t.Rows.push_back({int32_t(i * 10), QStringLiteral("person%1@example.com").arg(i),
                          i % 3 == 0 ? RowValue() : RowValue(QStringLiteral("+1 555 %1").arg(1000 + i)),
                          QStringLiteral("Person %1").arg(i), QStringLiteral("note %1").arg(i), QStringLiteral("new")});
    return t;
}

inline ScrambleOptions PeopleOptions(int32_t batchSize) {
    return Options({{QStringLiteral("dbo.People"),
                     {{QStringLiteral("Email"), Rule(ScrambleRule::Fake)},
                      {QStringLiteral("Phone"), Rule(ScrambleRule::Mask)},
                      {QStringLiteral("Name"), Rule(ScrambleRule::Keep)},
                      {QStringLiteral("Notes"), Rule(ScrambleRule::Null)},
                      {QStringLiteral("Status"), Rule(ScrambleRule::Fixed, QStringLiteral("gone"))}}}},
                   batchSize);
}

}  // namespace Vantrel::Veilwork::Scenes
