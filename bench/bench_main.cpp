// Speed of the scoring of one protocol in memory, and of the backup copy against cp + sync of the
// same file in the same run. Batch scoring against the sqlite3 shell's read of the same rows is
// timed process against process by batch_score.sh.
#include "backup/backup.h"
#include "content/inventory_content.h"
#include "isolation/outside_file.h"
#include "isolation/reader_process.h"
#include "scoring/scoring_session.h"
#include "scoring/stages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

using namespace velor;

namespace {

// The one-minute load average, printed beside each ratio.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0.0;
}

// A routine against `cp` and `sync` of the same source, turn about: each iteration's time is the
// routine's, and the counters give the mean of cp + sync, the ratio and the load. The routine
// returns why it failed, or nothing.
void againstCpAndSync(benchmark::State& state, const QString& source, const QString& copy,
                      const std::function<QString()>& routine)
{
    double routineSeconds = 0, baseline = 0;
    for (auto _ : state) {
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        QProcess::execute("sh", {"-c", "cp \"$0\" \"$1\" && sync \"$1\"", source, copy});
        baseline += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(copy);
        timer.restart();
        if (const QString error = routine(); !error.isEmpty())
            state.SkipWithError(error.toLocal8Bit().constData());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        routineSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    QFile::remove(copy);
    state.counters["cp+sync_s"] = baseline / double(state.iterations());
    state.counters["ratio"] = routineSeconds / baseline;
    state.counters["load"] = loadAverage();
}

Demographics examinee(const QString& code)
{
    return {code,
            QStringLiteral("مريم"),
            QStringLiteral("رضايي"),
            "34",
            "1403/05/12",
            "10:20",
            "B",
            vocab::maritalStatuses().at(1),
            vocab::kFemale,
            vocab::educations().at(4),
            vocab::inpatientStatuses().at(1)};
}

std::array<QString, 175> randomAnswers(QRandomGenerator& random)
{
    std::array<QString, 175> answers;
    for (QString& a : answers)
        a = random.bounded(100) < 45 ? QStringLiteral("2") : QStringLiteral("1");
    return answers;
}

void ScoreOneProtocol(benchmark::State& state)
{
    const ScoringData data = ScoringData::fromContent(InventoryContent::builtIn());
    QRandomGenerator random(7);
    ScoreSheet sheet;
    sheet.person = examinee("1");
    sheet.answers = randomAnswers(random);
    RecordingSink sink;
    for (auto _ : state) {
        // The same chain batch scoring and quick scoring run.
        runAllCommands(sheet, data, sink);
        sheet.notes.clear();
        sink.messages.clear();
        benchmark::DoNotOptimize(sheet.stages);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ScoreOneProtocol);

void KeyOneProtocol(benchmark::State& state)
{
    const ScoringData data = ScoringData::fromContent(InventoryContent::builtIn());
    QRandomGenerator random(7);
    ScoreSheet sheet;
    sheet.answers = randomAnswers(random);
    for (auto _ : state) {
        scoring::keying(sheet, data);
        benchmark::DoNotOptimize(sheet.raw);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyOneProtocol);

// The backup window's copy (4048-byte blocks, events processed as the window does, the copy synced
// when it is committed) against `cp` and `sync` of the same 214 MB file, turn about.
void BackupCopyAgainstCpAndSync(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString source = dir.filePath("DBVELOR.mdb"), copy = dir.filePath("copy.mdbB");
    if (!QFile::exists(source)) {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no room for the 214 MB file");
            return;
        }
        QRandomGenerator random(3);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int mb = 0; mb < 214; ++mb) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
    }
    againstCpAndSync(state, source, copy, [&] {
        QString error;
        return backup::copyInBlocks(source, copy, &error, backup::keepResponsive()) ? QString() : error;
    });
}
BENCHMARK(BackupCopyAgainstCpAndSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A restore as the backup window runs it (the copy into the program folder, synced, judged in the
// reader process, then put in place) against `cp` and `sync` of the same file, turn about. The
// backup is the batch benchmark's generated database of 100 000 examinees (bench/batch_score.sh
// makes it under ${VELOR_BENCH_DATA:-/tmp/velor-bench}).
void RestoreAgainstCpAndSync(benchmark::State& state)
{
    const QString data = qEnvironmentVariable("VELOR_BENCH_DATA", QStringLiteral("/tmp/velor-bench"));
    const QString backup = data + QStringLiteral("/examinees-100000/DBVELOR.mdb");
    if (!QFile::exists(backup)) {
        state.SkipWithError("no generated database: run bench/batch_score.sh first");
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder"), copy = dir.filePath("copy.mdb");
    QDir().mkpath(folder);
    if (QProcess::execute(QCoreApplication::applicationDirPath() + "/../VELOR/velor-cli",
                          {"--program-folder", folder, "install"}) != 0) {
        state.SkipWithError("velor-cli install failed");
        return;
    }
    const auto inReader = [](const QString& staged) {
        return isolation::toBackupReason(isolation::readIsolated(isolation::FileKind::Backup, staged));
    };
    againstCpAndSync(state, backup, copy, [&] {
        const backup::RestoreResult result =
            backup::restoreMainDatabase(backup, folder, backup::keepResponsive(), inReader);
        return result.outcome == backup::RestoreOutcome::Restored ? QString() : result.detail;
    });
}
BENCHMARK(RestoreAgainstCpAndSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
