// Time from the application's process start to its main window's first
// frame, with 1,000 saved scrambles in its list: bench_appstart_probe is
// started as the program starts the application, in a data folder of its
// own, and the clock stops when it says the frame is drawn.
//
// Run (a session bus and keyring as the app expects):
//   scripts/test-session build/bench/bench_appstart
// Under 1 s here.

#include "app/Services/ScrambleListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Vantrel::App::Services;

// A data folder with `count` saved scrambles: SQL logins on ten servers.
void WriteList(const QString& dataHome, int count) {
    std::vector<SavedScramble> scrambles;
    scrambles.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SavedScramble saved;
        saved.Target.Server = QStringLiteral("sql%1.example.test").arg(i % 10);
        saved.Target.Database = QStringLiteral("Copy%1").arg(i, 4, 10, QLatin1Char('0'));
        saved.Target.SignIn = Vantrel::Sql::SqlSignIn::SqlLogin;
        saved.Target.UserName = QStringLiteral("scrambler");
        scrambles.push_back(std::move(saved));
    }
    const QString folder = QDir(dataHome).filePath(QStringLiteral("Vantrel"));
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("veilwork-desktop.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ScrambleListFile::Write(scrambles, {})) < 0)
        qFatal("Could not write the list of saved scrambles.");
}

void StartToFirstFrame(benchmark::State& state) {
    QTemporaryDir data;
    if (!data.isValid()) {
        state.SkipWithError("No temporary folder.");
        return;
    }
    WriteList(data.path(), static_cast<int>(state.range(0)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString probe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_appstart_probe"));

    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(probe, {});
        bool drawn = false;
        while (!drawn && process.waitForReadyRead(30000))
            drawn = process.readAll().contains("frame");
        state.PauseTiming();
        process.waitForFinished(30000);
        state.ResumeTiming();
        if (!drawn) {
            state.SkipWithError("The application drew no frame.");
            return;
        }
    }
}
BENCHMARK(StartToFirstFrame)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
