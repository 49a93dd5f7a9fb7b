#pragma once
// Replacement values: a fake value from a generator, a masked text, a number
// moved by noise, a date shifted by whole days, NULL or the fixed value, and
// the permutation of one column's values within one batch for Shuffle.
//
// Every replacement is deterministic: its random draws come from a generator
// seeded from the run seed, a salt naming the rule (the generator key for fake
// values) and the canonical key of the old value alone, never from the table,
// column or row. So one old value gets the same replacement wherever the same
// rule, settings and generator apply, as far as each column's type allows.

#include "Fernlot/FillSeeds.h"
#include "Platform/Faker/Faker.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/RowValue.h"
#include "Veilwork/NameMap.h"
#include "Veilwork/ScramblePlan.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Vantrel::Veilwork {

// One per scramble run or preview; used by one flow at a time.
class ScrambleValues {
public:
    // `faker` is the run's fake-data generator for the options' locale; `now`
    // anchors generated dates.
    ScrambleValues(int32_t seed, std::unique_ptr<Platform::Faker> faker, Platform::DateTime now);
    // Makes the fake-data generator for `locale` itself (std::invalid_argument
    // when the generator has no data for it).
    ScrambleValues(int32_t seed, const QString& locale, Platform::DateTime now);

    // The 44 generator keys this class can fake, in catalogue order.
    static const QStringList& Fakeable();

    // The new value for one old value under the column plan's rule; the result
    // has exactly the value kind of the column, or is absent (NULL).
    Platform::RowValue Scramble(const ColumnPlan& plan, const Platform::RowValue& value, int32_t attempt = 0);

    // Permutes `values` in place, the same way for the same run seed, table,
    // column and batch number.
    void Shuffle(std::vector<Platform::RowValue>& values, const QString& table, const QString& column,
                 int32_t batch) const;

    // The seed of one value under one salt (and the current attempt).
    int32_t Seed(const QString& salt, const Platform::RowValue& old) const;

    int32_t RunSeed() const { return seed_; }
    Platform::DateTime Now() const { return now_; }

private:
    // The value makers of the fakeable keys (the order of Fakeable()).
    enum class Maker : uint8_t;
    static Maker MakerOf(const QString& key);

    // A fake generator as its column plans use it: the maker chosen for its
    // key and the key's part of every seed, both worked out once per column.
    // `key` shares the plan's text, so a plan whose key has the same text
    // buffer has the same key (a shared text is never changed in place).
    struct Generator {
        QString key;
        Maker maker{};
        Fernlot::FillSeeds::Mixer salt{0};
    };

    const Generator& GeneratorOf(const ColumnPlan& plan);
    // The seed of the old value under a salt already mixed with the run seed
    // (and that seed taken into a mixer).
    int32_t SeedOf(const Fernlot::FillSeeds::Mixer& salt, const Platform::RowValue& old) const;

    Platform::RowValue Fake(const ColumnPlan& plan, const Platform::RowValue& old);
    Platform::RowValue Make(const Generator& generator, const ColumnPlan& plan);
    Platform::RowValue MakePerson(Maker maker);
    Platform::RowValue MakeBusiness(Maker maker);
    Platform::RowValue MakeAddress(Maker maker, const Fernlot::FillType& type);
    Platform::RowValue MakeInternetOrText(Maker maker, const Fernlot::FillType& type);
    Platform::RowValue MakeNumber(Maker maker, const Fernlot::FillType& type);
    Platform::RowValue MakeDateOrOther(Maker maker, const Fernlot::FillType& type);
    QString Code(const Platform::RowValue& old) const;
    Platform::RowValue Mask(const ColumnPlan& plan, const Platform::RowValue& old) const;
    Platform::RowValue Noise(const ColumnPlan& plan, const Platform::RowValue& old) const;
    Platform::RowValue Shift(const ColumnPlan& plan, const Platform::RowValue& old) const;

    int32_t seed_;
    std::unique_ptr<Platform::Faker> faker_;
    Platform::DateTime now_;
    int32_t attempt_ = 0;

    // The salts' parts of the seeds, mixed once for the run.
    Fernlot::FillSeeds::Mixer maskSalt_;
    Fernlot::FillSeeds::Mixer noiseSalt_;
    Fernlot::FillSeeds::Mixer shiftSalt_;
    Fernlot::FillSeeds::Mixer codeSalt_;
    // The ranges of generated dates, from now.
    Platform::DateTime birthFrom_;
    Platform::DateTime birthTo_;
    Platform::DateTime recentFrom_;
    // The generators of the columns met, by the address of their key's text.
    std::array<Generator, 16> generators_;
};

// Keeps the new values of unique columns unique within one table of one run:
// for each column, which old value each new value (by canonical key) came from.
class UniqueResults {
public:
    UniqueResults() = default;

    // The replacement of `value` in the unique column `plan` of `table`; a
    // VeilworkException when 20 attempts all meet values of other old values.
    Platform::RowValue Scramble(ScrambleValues& values, const TablePlan& table, const ColumnPlan& plan,
                                const Platform::RowValue& value);

private:
    // By the column's name as the schema spells it: a case-sensitive database
    // may hold columns whose names differ only in case.
    std::map<QString, QHash<QString, QString>> columns_;
};

// The new values of one batch: one array per row of `rows` (a batch as
// ScrambleReader reads it: key values first, then one value per entry of
// `columns`), holding one new value per entry of `columns`. Shuffle permutes a
// column's values within the batch; unique columns go through `unique` when
// given. No database access.
std::vector<std::vector<Platform::RowValue>> ScrambleBatchValues(
    const std::vector<std::vector<Platform::RowValue>>& rows, const TablePlan& table,
    const std::vector<ColumnPlan>& columns, ScrambleValues& values, int32_t batch, UniqueResults* unique);

}  // namespace Vantrel::Veilwork
