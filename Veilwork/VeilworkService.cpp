#include "Veilwork/VeilworkService.h"

#include "Platform/Faker/Faker.h"
#include "Veilwork/VeilworkException.h"

#include <QRandomGenerator>
#include <QStringList>

namespace Vantrel::Veilwork {

using Platform::RowValue;

void VeilworkService::Refuse(const ScramblePlan& plan) {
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
    return int32_t(QRandomGenerator::system()->bounded(quint32(2147483647)));
}

void VeilworkService::Locale(const ScrambleOptions& options) {
    if (!Platform::Faker::HasLocale(options.Locale))
        throw VeilworkException(QStringLiteral("Veilwork can not make names and addresses in ") + options.Locale +
                                QStringLiteral(". Use a language such as en, en_GB, de or fr."));
}

std::vector<ScrambleRow> VeilworkService::Scramble(const ScrambleBatch& rows, const TablePlan& table,
                                                   const std::vector<ColumnPlan>& columns, ScrambleValues& values,
                                                   int32_t batch, UniqueResults* unique) {
    const size_t keys = table.Key.size();
    std::vector<ScrambleRow> result(rows.size(), ScrambleRow(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnPlan& column = columns[i];
        const size_t at = keys + i;
        if (column.Rule == ScrambleRule::Shuffle) {
            std::vector<RowValue> shuffled;
            shuffled.reserve(rows.size());
            for (const ScrambleRow& row : rows)
                shuffled.push_back(row.at(at));
            values.Shuffle(shuffled, table.FullName(), column.Name(), batch);
            for (size_t j = 0; j < rows.size(); ++j)
                result[j][i] = std::move(shuffled[j]);
            continue;
        }
        const bool throughUnique = unique && column.Unique;
        for (size_t j = 0; j < rows.size(); ++j) {
            const RowValue& old = rows[j].at(at);
            result[j][i] =
                throughUnique ? unique->Scramble(values, table, column, old) : values.Scramble(column, old, 0);
        }
    }
    return result;
}

}  // namespace Vantrel::Veilwork
