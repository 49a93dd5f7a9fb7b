// How fast SecretScrubber::Scrub cleans text on its way to a log, a crash file
// or a model: a log of 64 KiB whose lines hold no secret, the same log with a
// secret of some kind in every tenth line, and a question of a few hundred
// characters. Reported as texts and bytes (UTF-16) per second.

#include "Core/Diagnostics/SecretScrubber.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

using Vantrel::Core::Diagnostics::SecretScrubber::Scrub;

// A key-shaped run of `length` characters of the URL-safe alphabet.
QString KeyBody(int length, int seed) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    QString body;
    for (int i = 0; i < length; ++i)
        body += alphabet[(i * 7 + seed * 13) % alphabet.size()];
    return body;
}

QString Log(bool withSecrets) {
    const QStringList plain{
        QStringLiteral("2026-05-01 12:00:01.123 [sql] Opened dbo.Customers on db-prod-01 in 12 ms."),
        QStringLiteral("2026-05-01 12:00:01.456 [veilwork] Scrambling dbo.Orders: 10,000 rows read"),
        QStringLiteral("2026-05-01 12:00:02.001 [http] GET https://management.example/subscriptions?api-version=2022 "
                       "200 in 84 ms"),
        QStringLiteral("2026-05-01 12:00:02.002 [assistant] task-list refreshed; 3 of 7 steps done, risk-free"),
    };
    const QStringList secret{
        QStringLiteral("2026-05-01 12:00:03.000 [assistant] The key sk-ant-api03-") + KeyBody(93, 1) +
            QStringLiteral("AA was refused."),
        QStringLiteral("2026-05-01 12:00:03.100 [assistant] OPENAI_API_KEY=sk-proj-") + KeyBody(156, 2),
        QStringLiteral("2026-05-01 12:00:03.200 [sql] Server=db;User Id=sa;Password=p@ss-word;Encrypt=True"),
        QStringLiteral("2026-05-01 12:00:03.300 [http] Authorization: Bearer eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl"),
    };
    QString log;
    for (int line = 0; log.size() < 32 * 1024; ++line)
        log +=
            (withSecrets && line % 10 == 9 ? secret[(line / 10) % secret.size()] : plain[line % plain.size()]) + u'\n';
    return log;
}

void Run(benchmark::State& state, const QString& text) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Scrub(text));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(char16_t)));
}

void BM_LogWithoutSecrets(benchmark::State& state) { Run(state, Log(false)); }
void BM_LogWithSecrets(benchmark::State& state) { Run(state, Log(true)); }
void BM_Question(benchmark::State& state) {
    Run(state, QStringLiteral("Why does the scramble of dbo.Customers stop at the Email column with a duplicate key "
                              "error, and which rule should I choose for a unique e-mail column so that the values "
                              "stay unique? The task-list says 3 of 7 steps are done."));
}

BENCHMARK(BM_LogWithoutSecrets);
BENCHMARK(BM_LogWithSecrets);
BENCHMARK(BM_Question);

}  // namespace

BENCHMARK_MAIN();
