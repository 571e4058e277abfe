// Start-up time of the program against a bare Qt main window, both started the same way in the same
// run: from the moment the process is started until its first window has been exposed and painted
// (each prints a CLOCK_MONOTONIC stamp then and quits). Run under a real X server (xvfb-run) so that
// mapping a window costs what it costs on a desktop.
//
//     startup_bench [rounds] [program]     (default 21 rounds of ../VELOR/velor)
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from start to the first painted expose; -1 when the program did not report one.
double timeToExpose(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELOR_STAMP_FIRST_EXPOSE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = monotonicNow();
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2 || words[0] != "exposed")
        return -1;
    return double(words[1].toLongLong() - started) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString here = QCoreApplication::applicationDirPath();
    const QString bare = here + QStringLiteral("/bare_window");
    const QString velor = argc > 2 ? QString::fromLocal8Bit(argv[2]) : here + QStringLiteral("/../VELOR/velor");
    const QString cli = here + QStringLiteral("/../VELOR/velor-cli");

    QTemporaryDir folder;
    QProcess install;
    install.setStandardOutputFile(QProcess::nullDevice());
    install.start(cli, {QStringLiteral("--program-folder"), folder.path(), QStringLiteral("install")});
    if (!install.waitForFinished(60000) || install.exitCode() != 0) {
        std::fprintf(stderr, "velor-cli install failed\n");
        return 1;
    }
    const QStringList velorArgs{QStringLiteral("--program-folder"), folder.path()};

    // One warm-up of each fills the file cache; the rounds alternate which one goes first.
    timeToExpose(bare, {});
    timeToExpose(velor, velorArgs);
    QList<double> bareTimes, velorTimes;
    for (int round = 0; round < rounds; ++round) {
        const bool bareFirst = round % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            const bool isBare = (i == 0) == bareFirst;
            const double ms = isBare ? timeToExpose(bare, {}) : timeToExpose(velor, velorArgs);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not report its first expose\n", isBare ? "bare_window" : "velor");
                return 1;
            }
            (isBare ? bareTimes : velorTimes) << ms;
        }
    }
    const double b = median(bareTimes), v = median(velorTimes);
    std::printf("start -> main window painted, median of %d rounds\n", rounds);
    std::printf("  bare Qt main window: %7.1f ms\n", b);
    std::printf("  velor              : %7.1f ms\n", v);
    std::printf("  ratio              : %7.2f x   (target <= 1.5 x)\n", v / b);
    return 0;
}
