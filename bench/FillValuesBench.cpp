// How fast values are made ready for their columns and keyed: a fixed mix of
// typical column types and source values, converted (FillValues::Convert) and
// keyed (FillValues::Key) over and over. Reported as values per second.

#include "Fernlot/FillType.h"
#include "Fernlot/FillValues.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using namespace Vantrel;
using Fernlot::FillType;
using Fernlot::FillValues::Convert;
using Fernlot::FillValues::Key;
using Platform::DateTime;
using Platform::Decimal;
using Platform::Guid;
using Platform::RowValue;

struct Sample {
    const char* label;
    RowValue value;
    FillType type;
};

const std::vector<Sample>& Mix() {
    static const std::vector<Sample> samples = [] {
        auto t = [](const char* text) { return FillType::Parse(QString::fromLatin1(text)); };
        return std::vector<Sample>{
            {"nvarchar", QStringLiteral("Jane Doe-Smith of Somewhere Far Away Lane"), t("nvarchar(20)")},
            {"varchar utf8", QString::fromUtf8("Zürich Straße 12, Genève, Österreich"), t("varchar(24)")},
            {"char short", QStringLiteral("AB"), t("char(10)")},
            {"decimal", Decimal::Parse(u"1234.5678"), t("decimal(9,2)")},
            {"decimal text", QStringLiteral(" 98765.4321e-2 "), t("money")},
            {"int from double", 2.5, t("int")},
            {"bigint", int64_t(123456789012), t("bigint")},
            {"tinyint", int32_t(300), t("tinyint")},
            {"float", Decimal::Parse(u"0.125"), t("float")},
            {"bit text", QStringLiteral(" yes "), t("bit")},
            {"datetime2 text", QStringLiteral("2024-03-05 14:30:59.1234567"), t("datetime2(3)")},
            {"smalldatetime", DateTime(2024, 3, 5, 14, 30, 59, 9'000'000), t("smalldatetime")},
            {"date", DateTime(1700, 1, 1), t("datetime")},
            {"guid text", QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"), t("uniqueidentifier")},
            {"varbinary hex", QStringLiteral("0x0A0B0C0D0E0F"), t("varbinary(4)")},
            {"xml", QStringLiteral("a<b & c>d"), t("xml")},
        };
    }();
    return samples;
}

const QString Column = QStringLiteral("Column");

void BM_ConvertMix(benchmark::State& state) {
    const auto& samples = Mix();
    for (auto _ : state) {
        for (const Sample& s : samples)
            benchmark::DoNotOptimize(Convert(s.value, s.type, Column));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
}
BENCHMARK(BM_ConvertMix);

void BM_KeyMix(benchmark::State& state) {
    // Keys are taken of converted values, as the value makers do.
    std::vector<RowValue> values;
    for (const Sample& s : Mix())
        values.push_back(Convert(s.value, s.type, Column));
    for (auto _ : state) {
        for (const RowValue& v : values)
            benchmark::DoNotOptimize(Key(v));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_KeyMix);

// One column type at a time, to see where the time of the mix goes.
void BM_ConvertOne(benchmark::State& state) {
    const Sample& s = Mix()[size_t(state.range(0))];
    state.SetLabel(s.label);
    for (auto _ : state)
        benchmark::DoNotOptimize(Convert(s.value, s.type, Column));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ConvertOne)->DenseRange(0, 15);

}  // namespace

BENCHMARK_MAIN();
