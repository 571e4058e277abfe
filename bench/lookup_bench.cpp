// The lookup window (FrmCode) on a program folder with 100 000 examinees who all share one first
// name and one last name: its first opening in a freshly started program (a process of its own per
// round, the main window up first, as a user meets it), later openings, and the worst key of the
// name filter, the one that completes the shared name and so matches every examinee.
#include "common/messages.h"
#include "content/installer.h"
#include "content/inventory_content.h"
#include "registry/ui/examinee_models.h"
#include "registry/ui/lookup_window.h"
#include "shell/ui/shell.h"
#include "storage/database.h"
#include "storage/examinee.h"
#include "storage/program_folder.h"
#include "widgetkit/fonts.h"
#include "widgetkit/services.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

using namespace velor;

namespace {

const QString kFirstName = QStringLiteral("مريم");
const QString kLastName = QStringLiteral("رضايي");
constexpr int kExaminees = 100'000;

// Registered examinees as registration leaves them in IDE; the lookup reads nothing else.
void fillFolder(const QString& folder, int count)
{
    installMissing(folder, InventoryContent::builtIn());
    QString error;
    auto db = Database::open(programPath(folder, QStringLiteral("DBVELOR.mdb")), &error);
    db->transaction();
    QSqlQuery ide(db->handle());
    ide.prepare("INSERT INTO IDE (Code, FName, LName, Sen, \"Date\", \"Time\", \"Group\", Taahol, Jens, Tahsil, "
                "admition) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    const QStringList groups = vocab::groups();
    for (int n = 1; n <= count; ++n) {
        for (const QString& v :
             {QString::number(n), kFirstName, kLastName, QStringLiteral("34"), QStringLiteral("1403/05/12"),
              QStringLiteral("10:20"), groups.at(n % groups.size()), vocab::maritalStatuses().at(1),
              QString(vocab::kFemale), vocab::educations().at(4), vocab::inpatientStatuses().at(1)})
            ide.addBindValue(v);
        ide.exec();
    }
    db->commit();
}

// Made once per run, or kept in VELOR_BENCH_FOLDER (filled when it has no main database yet) so
// that profiling runs need not make it again.
QString largeFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        QString path = qEnvironmentVariable("VELOR_BENCH_FOLDER");
        if (path.isEmpty())
            path = dir.path();
        if (!QFileInfo::exists(programPath(path, QStringLiteral("DBVELOR.mdb"))))
            fillFolder(path, kExaminees);
        return path;
    }();
    return folder;
}

widgetkit::Services services(const QString& folder, RecordingSink& sink)
{
    widgetkit::Services s;
    s.folder = folder;
    s.messages = &sink;
    return s;
}

// Shows the window and returns once its grid has been painted.
void showAndPaint(QWidget& window)
{
    window.show();
    QWidget* grid = window.findChild<QTableView*>(QStringLiteral("DataGrid1"))->viewport();
    while (!grid->isVisible() || !grid->visibleRegion().isEmpty()) {
        QCoreApplication::processEvents();
        if (grid->isVisible())
            break;
    }
    // A repaint now: the same paint the first expose asks for, done here so it is timed.
    window.repaint();
}

qint64 cpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// In a process of its own: the program started (main window shown), then the lookup opened.
int firstOpenInFreshProgram(const QString& folder)
{
    RecordingSink sink;
    widgetkit::installApplicationFont();
    shell::Shell run(services(folder, sink));
    if (!run.start())
        return 1;
    if (!QTest::qWaitForWindowExposed(run.mainWindow()))
        return 3;
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuBefore = cpuNow();
    {
        registry::LookupWindow lookup(services(folder, sink), run.mainWindow());
        showAndPaint(lookup);
        std::printf("%lld %lld\n", static_cast<long long>(timer.nsecsElapsed()),
                    static_cast<long long>(cpuNow() - cpuBefore));
    }
    return sink.messages.isEmpty() ? 0 : 2;
}

void LookupFirstOpenAfterStart(benchmark::State& state)
{
    const QString folder = largeFolder();
    double cpu = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-open"), folder});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 2) {
            state.SkipWithError("the child program failed");
            break;
        }
        state.SetIterationTime(figures[0].toDouble() / 1e9);
        cpu += figures[1].toDouble() / 1e6;
    }
    // The window's own processor time, in milliseconds: on a loaded machine the wall time also
    // counts waiting for a processor.
    state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(LookupFirstOpenAfterStart)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void LookupLaterOpen(benchmark::State& state)
{
    RecordingSink sink;
    const widgetkit::Services s = services(largeFolder(), sink);
    {
        registry::LookupWindow first(s);
        showAndPaint(first);
    }
    for (auto _ : state) {
        registry::LookupWindow lookup(s);
        showAndPaint(lookup);
    }
}
BENCHMARK(LookupLaterOpen)->Unit(benchmark::kMillisecond);

// The key that completes the shared first name: the filter then holds all 100 000 examinees.
void LookupNameFilterLastKey(benchmark::State& state)
{
    RecordingSink sink;
    registry::LookupWindow lookup(services(largeFolder(), sink));
    showAndPaint(lookup);
    QLineEdit* box = lookup.findChild<QComboBox*>(QStringLiteral("DataCombo6"))->lineEdit();
    const QString typed = kFirstName.left(kFirstName.size() - 1);
    const QString last = kFirstName.right(1);
    for (auto _ : state) {
        state.PauseTiming();
        box->setText(typed);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, last, Qt::NoModifier);
        lookup.repaint();
    }
    // The grid reads the rest as it scrolls; read to the end once to see that every examinee is there.
    registry::ExamineeTableModel* model = lookup.gridModel();
    while (model->canFetchMore({}))
        model->fetchMore({});
    if (model->rowCount() != kExaminees)
        state.SkipWithError("the filter did not hold every examinee");
}
BENCHMARK(LookupNameFilterLastKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (argc == 3 && QByteArray(argv[1]) == "--first-open")
        return firstOpenInFreshProgram(QString::fromLocal8Bit(argv[2]));
    widgetkit::installApplicationFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
