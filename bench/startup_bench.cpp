// Start-up time of the program against two yardsticks, all started the same way in the same run:
// from the moment the process is started until its first window has been exposed and painted (each
// prints a CLOCK_MONOTONIC stamp then and quits). The fair yardstick is a window of the main
// window's size showing the first screen's texts in the program's font and skin; the bare Qt main
// window, which draws no text, is printed beside it. Run under a real X server (xvfb-run) so that
// mapping a window costs what it costs on a desktop.
//
//     startup_bench [rounds] [program]     (default 21 rounds of ../VELOR/velor)
#include "storage/skin_files.h"

#include <QCoreApplication>
#include <QFile>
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

// The load average as uptime prints it, so the figures travel with the load they were taken at.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(", ") : QByteArray("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString here = QCoreApplication::applicationDirPath();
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
    // The text window is handed the current skin's style sheet as a plain file.
    const QString sheetPath = folder.filePath(QStringLiteral("current-skin.qss"));
    QFile sheet(sheetPath);
    if (!sheet.open(QIODevice::WriteOnly) ||
        sheet.write(velor::readSkinSheet(folder.path(), velor::readSkinNumber(folder.path())).toUtf8()) < 0) {
        std::fprintf(stderr, "the skin's style sheet could not be written\n");
        return 1;
    }
    sheet.close();

    struct Program {
        const char* name;
        QString path;
        QStringList args;
        QList<double> times;
    };
    Program programs[] = {
        {"bare Qt main window", here + QStringLiteral("/bare_window"), {}, {}},
        {"text window        ", here + QStringLiteral("/text_window"), {sheetPath}, {}},
        {"velor              ", velor, {QStringLiteral("--program-folder"), folder.path()}, {}},
    };
    const QByteArray loadBefore = loadAverage();
    // One warm-up of each fills the file cache; the rounds rotate which one goes first.
    for (Program& p : programs)
        timeToExpose(p.path, p.args);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            Program& p = programs[(round + i) % 3];
            const double ms = timeToExpose(p.path, p.args);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not report its first expose\n", p.name);
                return 1;
            }
            p.times << ms;
        }
    }
    const double bare = median(programs[0].times), text = median(programs[1].times), v = median(programs[2].times);
    std::printf("start -> window painted, median of %d rounds (load average %s before, %s after)\n", rounds,
                loadBefore.constData(), loadAverage().constData());
    for (const Program& p : programs)
        std::printf("  %s: %7.1f ms\n", p.name, median(p.times));
    std::printf("  velor / text window        : %5.2f x   (target <= 1.2 x)\n", v / text);
    std::printf("  velor / bare Qt main window: %5.2f x\n", v / bare);
    return 0;
}
