// Speed of the scoring: one protocol in memory, and batch scoring of a 100 000-examinee database
// against the time the sqlite3 shell needs merely to read the same answer rows.
#include "content/installer.h"
#include "content/inventory_content.h"
#include "scoring/scoring_session.h"
#include "storage/database.h"
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velor;

namespace {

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

// A program folder with `count` registered examinees, each with random answers.
QString makeLargeFolder(QTemporaryDir& dir, int count)
{
    installMissing(dir.path(), InventoryContent::builtIn());
    QString error;
    auto db = Database::open(programPath(dir.path(), "DBVELOR.mdb"), &error);
    db->transaction();
    QStringList answerColumns{"Code"}, b2Columns{"Code", "\"Group\""};
    for (int i = 1; i <= 175; ++i)
        (i <= 100 ? answerColumns : b2Columns) << QStringLiteral("\"%1\"").arg(i);
    QSqlQuery ide(db->handle()), answer(db->handle()), b2(db->handle());
    ide.prepare(
        "INSERT INTO IDE (Code, FName, LName, Sen, \"Date\", \"Time\", \"Group\", Taahol, Jens, Tahsil, admition) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    answer.prepare(QStringLiteral("INSERT INTO Answer (%1) VALUES (%2)")
                       .arg(answerColumns.join(','), QStringList(answerColumns.size(), "?").join(',')));
    b2.prepare(QStringLiteral("INSERT INTO B2 (%1) VALUES (%2)")
                   .arg(b2Columns.join(','), QStringList(b2Columns.size(), "?").join(',')));
    QRandomGenerator random(11);
    for (int n = 1; n <= count; ++n) {
        const Demographics p = examinee(QString::number(n));
        for (const QString& v : {p.code, p.firstName, p.lastName, p.age, p.date, p.time, p.group, p.marital, p.gender,
                                 p.education, p.inpatient})
            ide.addBindValue(v);
        ide.exec();
        const auto answers = randomAnswers(random);
        answer.addBindValue(p.code);
        b2.addBindValue(p.code);
        b2.addBindValue(p.group);
        for (int i = 0; i < 175; ++i)
            (i < 100 ? answer : b2).addBindValue(answers[size_t(i)]);
        answer.exec();
        b2.exec();
    }
    db->commit();
    return dir.path();
}

QTemporaryDir& largeFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        makeLargeFolder(dir, 100'000);
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

void runProcess(benchmark::State& state, const QString& program, const QStringList& args)
{
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        process.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (process.exitCode() != 0)
            state.SkipWithError("the command failed");
    }
}

void SqliteShellReadsAllAnswers(benchmark::State& state)
{
    const QString db = largeFolder().filePath("DBVELOR.mdb");
    runProcess(state, "sqlite3", {db, "SELECT * FROM Answer; SELECT * FROM B2;"});
}
BENCHMARK(SqliteShellReadsAllAnswers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BatchScoreAllExaminees(benchmark::State& state)
{
    const QString cli = QCoreApplication::applicationDirPath() + "/../VELOR/velor-cli";
    runProcess(state, cli, {"--program-folder", largeFolder().path(), "batch-score"});
}
BENCHMARK(BatchScoreAllExaminees)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
