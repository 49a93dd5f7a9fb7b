// The run and one table's transaction: settings, triggers, the set-based
// update, the commit or rollback, and the failure messages.

#include "Veilwork/ScrambleRunner.h"

#include "Core/Diagnostics/SecretScrubber.h"
#include "Platform/Faker/Faker.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/TableScript.h"
#include "Veilwork/NameMatch.h"
#include "Veilwork/VeilworkException.h"

#include <QLocale>
#include <QStringList>

#include <memory>

namespace Vantrel::Veilwork {

using Platform::RowValue;
using Platform::Tds::SqlCommand;
using Platform::Tds::SqlConnection;
using Platform::Tds::SqlTransaction;
using Sql::Schema::DatabaseSchema;
using Sql::Schema::TableScript::QuoteName;

namespace {

QString Join(const std::vector<ScrambledTable>& done) {
    QStringList names;
    for (const ScrambledTable& table : done)
        names << table.Table;
    return names.join(QStringLiteral(", "));
}

Platform::SharedList<QString> ChangedNames(const TablePlan& table) {
    std::vector<QString> names;
    for (const ColumnPlan& column : table.Changed())
        names.push_back(column.Name());
    return names;
}

// The message of a failure as the user may read it, without row values: a
// SQL error's text without the key values of duplicate-key errors, and every
// text without the values it quotes; a text that quotes a value it could not
// read says so without the value.
QString Reason(const std::exception_ptr& failure, const QSet<QString>& names) {
    const auto clean = [&](const QString& text) {
        return ScrambleRunner::WithoutRowValues(QString(text).remove(ScrambleRunner::DuplicateValue()), names)
            .trimmed();
    };
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::Tds::SqlException& e) {
        // Each error on its own, so that the key values of one end with it.
        QStringList texts;
        for (const auto& error : e.Errors()) {
            const QString text = clean(error.Message);
            if (!text.isEmpty())
                texts << text;
        }
        if (!texts.isEmpty())
            return texts.join(QLatin1Char(' '));
        const QString whole = clean(e.Message());
        return whole.isEmpty() ? QStringLiteral("The server gave no reason.") : whole;
    } catch (const Platform::FormatException&) {
        return QStringLiteral("A value is not in a form its column's type can read.");
    } catch (const VantrelException& e) {
        return clean(e.Message());
    } catch (const std::exception& e) {
        return clean(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("An unexpected failure stopped it.");
    }
}

// A quoted text: a quote not inside a word, the shortest run up to the same
// quote not followed by a word character (so that O'Brien stays one text).
const QRegularExpression& QuotedText() {
    static const QRegularExpression expression(QStringLiteral(R"re((?<!\w)(['"])(.*?)\1(?!\w))re"),
                                               QRegularExpression::DotMatchesEverythingOption);
    return expression;
}

// SQL Server's overflow errors name the value unquoted: "..., value = 300."
const QRegularExpression& EqualsValue() {
    static const QRegularExpression expression(QStringLiteral(R"re(,? ?\bvalue = \S+?(?=\.?(?:\s|$)))re"));
    return expression;
}

// The client's range errors put the value in brackets before what it misses:
// "The value for column Age of row 3 (300) is outside the range of tinyint."
const QRegularExpression& BracketedValue() {
    static const QRegularExpression expression(
        QStringLiteral(R"re( \([^()]*\)(?= (?:is outside the range of|does not fit) ))re"));
    return expression;
}

void AddName(QSet<QString>& names, const QString& name) {
    if (!name.isEmpty())
        names.insert(name);
}

// The trigger's parent, as the schema names it, is the table: spelled exactly
// so, or in other case where no table of the schema is spelled exactly as the
// parent (a case-sensitive database may hold dbo.People and dbo.PEOPLE).
bool OnTable(const DatabaseSchema& schema, const QString& parent, const QString& fullName) {
    if (parent == fullName)
        return true;
    if (Platform::InvariantText::CompareIgnoreCase(parent, fullName) != 0)
        return false;
    const auto* owner =
        FindByName(schema.Tables, parent, [](const Sql::Schema::TableInfo& table) { return table.FullName(); });
    return !owner || owner->FullName() == fullName;
}

}  // namespace

QString ScrambleRunner::Quote(QStringView name) { return Sql::Schema::TableScript::Quote(name); }

const QRegularExpression& ScrambleRunner::DuplicateValue() {
    // Up to the last closing bracket of the error's text: a key value may hold brackets of its own.
    static const QRegularExpression expression(QStringLiteral("The duplicate key value is \\(.*\\)\\.?"),
                                               QRegularExpression::DotMatchesEverythingOption);
    return expression;
}

QString ScrambleRunner::Settings() { return QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"); }

std::vector<QString> ScrambleRunner::TriggerNames(const DatabaseSchema& schema, const TablePlan& table,
                                                  const ScrambleOptions& options) {
    std::vector<QString> names;
    if (options.FireTriggers)
        return names;
    const QString fullName = table.FullName();
    for (const auto& trigger : schema.Triggers) {
        if (trigger.IsDisabled || !trigger.Parent || !OnTable(schema, *trigger.Parent, fullName))
            continue;
        names.push_back(QuoteName(trigger.Schema.value_or(table.Table->Schema), trigger.Name));
    }
    return names;
}

QString ScrambleRunner::Trigger(QStringView verb, const QString& trigger, const QString& name) {
    return verb.toString() + QStringLiteral(" TRIGGER ") + trigger + QStringLiteral(" ON ") + name + QLatin1Char(';');
}

QString ScrambleRunner::SetStatement(const TablePlan& table, const QString& name) {
    QStringList assignments;
    int number = 0;
    for (const ColumnPlan& column : table.Changed()) {
        if (!column.BySet())
            continue;
        assignments << Quote(column.Name()) + QStringLiteral(" = ") +
                           (column.Rule == ScrambleRule::Null ? QStringLiteral("NULL")
                                                              : QStringLiteral("@v") + QString::number(number));
        ++number;
    }
    if (assignments.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral("; SELECT ROWCOUNT_BIG();");
}

QString ScrambleRunner::Scrambling(const QString& table) { return QStringLiteral("Scrambling ") + table; }

QString ScrambleRunner::RowsRead(const QString& table, int64_t rows) {
    return QStringLiteral("Scrambling ") + table + QStringLiteral(": ") + QLocale().toString(qlonglong(rows)) +
           QStringLiteral(" rows read");
}

QString ScrambleRunner::Writing(const QString& table) { return QStringLiteral("Writing ") + table; }

QString ScrambleRunner::Before(const std::vector<ScrambledTable>& done) {
    if (done.empty())
        return QStringLiteral(" Nothing was changed.");
    return QLatin1Char(' ') + QLocale().toString(qlonglong(done.size())) +
           (done.size() == 1 ? QStringLiteral(" table was") : QStringLiteral(" tables were")) +
           QStringLiteral(" scrambled before it: ") + Join(done) + QLatin1Char('.');
}

QSet<QString> ScrambleRunner::SchemaNames(const DatabaseSchema& schema) {
    QSet<QString> names;
    AddName(names, schema.Database);
    for (const auto& owner : schema.Schemas)
        AddName(names, owner.Name);
    for (const auto& table : schema.Tables) {
        AddName(names, table.Schema);
        AddName(names, table.Name);
        AddName(names, table.FullName());
        AddName(names, schema.Database + QLatin1Char('.') + table.FullName());
        for (const auto& column : table.Columns) {
            AddName(names, column.Name);
            AddName(names, column.DefaultName.value_or(QString()));
        }
        for (const auto& index : table.Indexes)
            AddName(names, index.Name);
        for (const auto& key : table.ForeignKeys)
            AddName(names, key.Name);
        for (const auto& check : table.CheckConstraints)
            AddName(names, check.Name);
    }
    for (const auto& trigger : schema.Triggers)
        AddName(names, trigger.Name);
    return names;
}

QString ScrambleRunner::WithoutRowValues(const QString& text, const QSet<QString>& names) {
    QString result = Core::Diagnostics::SecretScrubber::WithoutSqlValues(text);
    result.remove(EqualsValue());
    result.remove(BracketedValue());
    QString kept;
    qsizetype from = 0;
    for (auto it = QuotedText().globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString inner = match.captured(2);
        kept += QStringView(result).mid(from, match.capturedStart() - from);
        if (inner == u"..." || names.contains(inner))
            kept += match.captured(0);
        else
            kept += match.captured(1) + QStringLiteral("...") + match.captured(1);
        from = match.capturedEnd();
    }
    kept += QStringView(result).mid(from);
    return kept;
}

QString ScrambleRunner::Failure(const std::exception_ptr& failure, const QString& table,
                                const std::vector<ScrambledTable>& done, const QSet<QString>& names) {
    const QString left = QLatin1Char(' ') + table + QStringLiteral(" was left as it was.") + Before(done);
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        return QStringLiteral("Stopped.") + left;
    } catch (const VeilworkException& e) {
        return e.Message().trimmed() + left;
    } catch (...) {
        return QStringLiteral("Scrambling ") + table + QStringLiteral(" failed: ") + Reason(failure, names) + left;
    }
}

void ScrambleRunner::Execute(SqlConnection& connection, SqlTransaction& transaction, const QString& text,
                             std::stop_token stop) {
    SqlCommand command(connection, text, &transaction);
    command.CommandTimeout = 0;
    command.ExecuteNonQuery(std::move(stop));
}

void ScrambleRunner::Triggers(SqlConnection& connection, SqlTransaction& transaction,
                              const std::vector<QString>& triggers, const QString& name, QStringView verb,
                              std::stop_token stop) {
    for (const QString& trigger : triggers)
        Execute(connection, transaction, Trigger(verb, trigger, name), stop);
}

int64_t ScrambleRunner::Set(SqlConnection& connection, SqlTransaction& transaction, const TablePlan& table,
                            const QString& name, std::stop_token stop) {
    const QString text = SetStatement(table, name);
    if (text.isEmpty())
        return 0;
    SqlCommand command(connection, text, &transaction);
    command.CommandTimeout = 0;
    int number = 0;
    for (const ColumnPlan& column : table.Changed()) {
        if (!column.BySet())
            continue;
        if (column.Rule == ScrambleRule::Fixed)
            command.AddWithValue(QStringLiteral("@v") + QString::number(number),
                                 Platform::IsNullOrAbsent(column.Value) ? RowValue(Platform::DbNull{}) : column.Value);
        ++number;
    }
    return Count(command, table, std::move(stop));
}

int64_t ScrambleRunner::Count(SqlCommand& command, const TablePlan& table, std::stop_token stop) {
    const RowValue count = command.ExecuteScalar(std::move(stop));
    if (const auto* rows = std::get_if<int64_t>(&count))
        return *rows;
    if (const auto* rows = std::get_if<Platform::Decimal>(&count))
        return rows->ToInt64();
    throw VeilworkException(QStringLiteral("The server did not say how many rows of %1 it changed, so Vantrel "
                                           "stopped. Try again.")
                                .arg(table.FullName()));
}

void ScrambleRunner::RollBack(SqlTransaction& transaction) noexcept {
    try {
        transaction.Rollback({});
    } catch (...) {
        // Already ended (the server rolls back on XACT_ABORT), a SQL error, or a
        // lost connection, which the server rolls back itself.
    }
}

ScrambledTable ScrambleRunner::Table(SqlConnection& connection, const DatabaseSchema& schema, const TablePlan& table,
                                     const ScrambleOptions& options, ScrambleValues& values,
                                     const ScrambleStatus& status, std::stop_token stop) {
    const QString fullName = table.FullName();
    if (status)
        status(Scrambling(fullName));
    std::unique_ptr<SqlTransaction> transaction = connection.BeginTransaction(stop);
    // Committing or rolling back a large table can take as long as changing
    // it did; a commit cut off by a time-out would leave the table's state
    // unknown.
    transaction->CommandTimeout = 0;
    try {
        const std::vector<QString> triggers = TriggerNames(schema, table, options);
        const QString name = QuoteName(table.Table->Schema, table.Table->Name);
        Triggers(connection, *transaction, triggers, name, u"DISABLE", stop);
        int64_t rows = Set(connection, *transaction, table, name, stop);
        if (table.ReadsRows())
            rows = std::max(rows, Rows(connection, *transaction, table, name, options, values, status, stop));
        Triggers(connection, *transaction, triggers, name, u"ENABLE", stop);
        // A commit once sent is not cancelled: stopped before its answer, the
        // table could be committed and yet be reported as left as it was.
        if (stop.stop_requested())
            throw OperationCanceledException();
        transaction->Commit({});
        return ScrambledTable{fullName, rows, ChangedNames(table), table.Notes};
    } catch (...) {
        RollBack(*transaction);
        throw;
    }
}

std::vector<ScrambledTable> ScrambleRunner::Run(SqlConnection& connection, const DatabaseSchema& schema,
                                                const ScramblePlan& plan, const ScrambleOptions& options, int32_t seed,
                                                Platform::DateTime now, const ScrambleStatus& status,
                                                std::stop_token stop) {
    {
        SqlCommand settings(connection, Settings());
        settings.ExecuteNonQuery(stop);
    }
    ScrambleValues values(seed, std::make_unique<Platform::Faker>(options.Locale), now);
    std::vector<ScrambledTable> done;
    for (const TablePlan& table : plan.Tables) {
        if (table.Changed().empty())
            continue;
        try {
            done.push_back(Table(connection, schema, table, options, values, status, stop));
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            const QString message = Failure(failure, table.FullName(), done, SchemaNames(schema));
            // Closed on the way, by the failure or by a rollback after it
            // that failed: said so, whatever the failure itself says.
            const bool closed = !connection.IsOpen();
            try {
                std::rethrow_exception(failure);
            } catch (const OperationCanceledException& e) {
                throw OperationCanceledException(message, closed || e.LeavesConnectionUnusable());
            } catch (const VantrelException& e) {
                throw VeilworkException(message, closed || e.LeavesConnectionUnusable());
            } catch (...) {
                throw VeilworkException(message, closed);
            }
        }
    }
    return done;
}

}  // namespace Vantrel::Veilwork
