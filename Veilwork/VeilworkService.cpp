/*
 * Previews one planned table, scrambles a whole database and takes a backup, each over a
 * connection opened through `sql_`, the one thing the object holds. A scramble reads the schema,
 * checks the locale, plans and refuses a plan that cannot run, and only then opens the connection
 * the runner works on. A preview starts from a plan its caller already has, reads one batch and
 * makes the new values in memory.
 */
#include "Veilwork/VeilworkService.h"

#include "Fernlot/FillValues.h"
#include "Platform/Faker/Faker.h"
#include "Sql/SqlBackup.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkException.h"

#include <QRandomGenerator>
#include <QStringList>

namespace Vantrel::Veilwork {

using Platform::RowValue;

namespace {

// A null or absent value becomes an empty optional, so the preview can tell it apart from a value
// whose text is empty.
std::optional<QString> Shown(const RowValue& value) {
    if (Platform::IsNullOrAbsent(value))
        return std::nullopt;
    return Fernlot::FillValues::Display(value);
}

}  // namespace

ScramblePreview VeilworkService::Preview(const Sql::SqlTarget& target, const ScramblePlan& plan,
                                         const ScrambleOptions& options, const QString& table, int32_t rows,
                                         Platform::DateTime now, std::stop_token stop) const {
    const std::optional<TablePlan> found = plan.Find(table);
    // Looked up before anything is opened, so a table the plan does not hold fails without a
    // connection.
    if (!found)
        throw VeilworkException(table + QStringLiteral(" is not being scrambled."));
    const TablePlan& tablePlan = *found;
    const QString fullName = tablePlan.FullName();
    const std::vector<ColumnPlan> changed = tablePlan.Changed();
    std::vector<QString> notes(tablePlan.Notes.begin(), tablePlan.Notes.end());
    // The result still carries the key and the plan's notes, but no columns and no rows.
    if (changed.empty()) {
        notes.push_back(QStringLiteral("Nothing in ") + fullName + QStringLiteral(" changes."));
        return ScramblePreview{fullName, tablePlan.Key, {}, {}, std::move(notes)};
    }
    if (!options.Seed)
        notes.push_back(
            QStringLiteral("With no seed, every run makes other values, so a scramble will not match "
                           "these exactly."));

    // Declared outside the block so that the rows outlive the connection, which is closed at the
    // block's end, before the new values are made.
    ScrambleBatch batch;
    {
        const std::unique_ptr<Platform::Tds::SqlConnection> connection = sql_.Open(target, stop);
        batch = ScrambleReader::Read(*connection, nullptr, tablePlan, changed, std::nullopt, rows > 0 ? rows : 1, stop);
    }
    ScrambleValues values(Seed(options), std::make_unique<Platform::Faker>(options.Locale), now);
    // `fresh` runs parallel to `batch`: the loop below takes fresh[j] as the new values of
    // batch[j].
    const std::vector<ScrambleRow> fresh = ScrambleBatchValues(batch, tablePlan, changed, values, 0, nullptr);

    const size_t keys = tablePlan.Key.size();
    std::vector<ScramblePreviewRow> previewRows;
    previewRows.reserve(batch.size());
    for (size_t j = 0; j < batch.size(); ++j) {
        std::vector<std::optional<QString>> key, before, after;
        // A row is read with its key values first and the old values of the changed columns after
        // them. With 2 key columns and 3 changed ones, cells 0 and 1 go to `key` and cells 2 to 4
        // to `before`; fresh[j] holds new values only, so all of it goes to `after`.
        for (size_t i = 0; i < batch[j].size(); ++i)
            (i < keys ? key : before).push_back(Shown(batch[j][i]));
        for (const RowValue& value : fresh[j])
            after.push_back(Shown(value));
        previewRows.push_back(ScramblePreviewRow{std::move(key), std::move(before), std::move(after)});
    }
    std::vector<QString> columns;
    // Same order as `changed`, which is also the order the cells were read and made in, so a
    // heading stays above its own values.
    for (const ColumnPlan& column : changed)
        columns.push_back(column.Name());
    return ScramblePreview{fullName, tablePlan.Key, std::move(columns), std::move(previewRows), std::move(notes)};
}

ScrambleSummary VeilworkService::Scramble(const Sql::SqlTarget& target, const ScrambleOptions& options,
                                          Platform::DateTime now, const ScrambleStatus& status,
                                          std::stop_token stop) const {
    const Sql::Schema::DatabaseSchema schema = sql_.ReadSchema(target, stop);
    // Checked ahead of the planner and the run, so an unknown language is reported before either
    // starts.
    Locale(options);
    const ScramblePlan plan = ScramblePlanner::Plan(schema, options, now);
    Refuse(plan);
    const std::unique_ptr<Platform::Tds::SqlConnection> connection = sql_.Open(target, stop);
    // Drawn once and handed to the runner, so the run has a single seed even when the options hold
    // none.
    const int32_t seed = Seed(options);
    return ScrambleSummary{ScrambleRunner::Run(*connection, schema, plan, options, seed, now, status, stop),
                           std::nullopt};
}

QString VeilworkService::BackUp(const Sql::SqlTarget& target, const Sql::Schema::DatabaseSchema& schema,
                                const Platform::DateTimeOffset& now, std::stop_token stop) const {
    const QString database = target.Database.trimmed();
    // Tested before the connection is opened, so a target that cannot be backed up fails without
    // one.
    if (!Sql::SqlBackup::CanBackUp(target, schema.ServerInfo))
        throw VeilworkException(database + QStringLiteral(" is on Azure SQL, which keeps its own point-in-time "
                                                          "backups, so Vantrel does not back it up."));
    const std::unique_ptr<Platform::Tds::SqlConnection> connection = sql_.Open(target, stop);
    return Sql::SqlBackup::BackUp(*connection, database, now, stop);
}

void VeilworkService::Refuse(const ScramblePlan& plan) {
    // Problems come first: a plan that has some and also changes nothing reports the problems
    // alone.
    if (!plan.Problems.empty()) {
        QStringList problems;
        for (const QString& problem : plan.Problems)
            problems << problem;
        throw VeilworkException(problems.join(QLatin1Char(' ')));
    }
    if (!plan.CanScramble())
        throw VeilworkException(
            QStringLiteral("Nothing changes. Tick the tables to scramble, and choose how their columns change."));
}

int32_t VeilworkService::Seed(const ScrambleOptions& options) {
    if (options.Seed)
        return *options.Seed;
    // The upper bound is exclusive, so the largest draw is one below the int32_t maximum and the
    // cast can not turn it negative.
    return int32_t(QRandomGenerator::system()->bounded(quint32(2147483647)));
}

void VeilworkService::Locale(const ScrambleOptions& options) {
    if (!Platform::Faker::HasLocale(options.Locale))
        throw VeilworkException(QStringLiteral("Veilwork can not make names and addresses in ") + options.Locale +
                                QStringLiteral(". Use a language such as en, en_GB, de or fr."));
}

}  // namespace Vantrel::Veilwork
