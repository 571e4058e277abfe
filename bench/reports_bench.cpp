// A day's reports against one report written over and over, both in this one process and timed in
// the same run: the run of every examinee of the day (`writeReports`) should cost at most twice what
// writing a single examinee's report as many times costs, which is the price of the reports alone.
//
//     reports_bench FOLDER [DATE]      FOLDER: a program folder with scored examinees tested on DATE
//                                      (as stored, yyyy/mm/dd; every examinee when left out)
#include "bench_clock.h"
#include "report/examinee_reports.h"
#include "storage/examinee_listing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

using namespace velor;
using bench::cpuSeconds;
using bench::load;

namespace {

// Seconds of one measured run. The processor time is that of the whole process, all threads
// together, so it can exceed the wall time.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs the work once, in place. The braces of the return are evaluated left to right, so the wall
// clock is read first, straight after the work, and the processor time second. Child processes are
// not in the processor figure.
template <typename Work> Timing timed(Work work)
{
    QElapsedTimer clock;
    const double cpu = cpuSeconds();
    clock.start();
    work();
    return {double(clock.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, whose constructor picks the platform plugin; with
    // offscreen the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: reports_bench FOLDER [DATE]\n");
        return 2;
    }
    report::ReportMaker maker(QString::fromLocal8Bit(argv[1]));
    QString error;
    if (!maker.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ReportChoice choice;
    // The same date at both ends narrows the choice to that single day.
    if (argc > 2)
        choice.fromDate = choice.untilDate = QString::fromLocal8Bit(argv[2]);
    ExamineeListing listing(maker.examinees());
    const std::optional<QList<ListedExaminee>> chosen = listing.chosenExaminees(choice);
    // No value means the listing could not be read, an empty list that nobody matched; both end
    // the run, since there would be nothing to time.
    if (!chosen || chosen->isEmpty()) {
        std::fprintf(stderr, "no examinees chosen: %s\n", qPrintable(listing.lastError()));
        return 1;
    }
    const int count = int(chosen->size());
    // The examinee for the loop below is the first chosen one for whom a profile can be made. The
    // reason is not asked for here, because passing over the others is expected.
    QString single;
    for (const ListedExaminee& e : *chosen) {
        if (maker.profile(e.code, nullptr)) {
            single = e.code;
            break;
        }
    }
    if (single.isEmpty()) {
        std::fprintf(stderr, "no examinee of the day has final scores\n");
        return 1;
    }

    QTemporaryDir work;
    QDir(work.path()).mkpath("day");
    QDir(work.path()).mkpath("one");
    std::printf("load before: %s\n", load().c_str());
    report::ReportRunOutcome outcome;
    // The outcome is kept outside the timed work, so that checking and printing it does not count.
    const Timing day = timed([&] {
        outcome = report::writeReports(maker, *chosen, {QDir(work.path()).filePath("day"), true, false});
    });
    const QString onePath = QDir(work.path()).filePath(QStringLiteral("one/report.pdf"));
    bool ok = true;
    // Each pass makes the profile anew as well as the PDF, so the loop pays for both parts of a
    // report. It writes over one and the same file, and the first failure ends it with ok false.
    const Timing loop = timed([&] {
        for (int i = 0; i < count && ok; ++i) {
            const std::optional<report::ReportMaker::Profile> profile = maker.profile(single, &error);
            ok = profile && maker.writePdf(*profile, onePath, &error);
        }
    });
    std::printf("load after:  %s\n", load().c_str());
    // Checked before any ratio is printed: a run broken off early would look fast.
    if (!ok || !outcome.failure.isEmpty()) {
        std::fprintf(stderr, "failed: %s%s\n", qPrintable(error), qPrintable(outcome.failure));
        return 1;
    }
    std::printf("%d examinees: %lld PDF files written, %lld skipped\n", count, qint64(outcome.written.size()),
                qint64(outcome.skipped.size()));
    // Not timed: each examinee's file holds their own code and name in its text (pdftotext).
    int named = 0;
    QStringList misnamed;
    for (const ListedExaminee& e : *chosen) {
        // The path is rebuilt from code and full name through reportFileStem; a file that is not
        // there is passed over and counts neither as named nor as misnamed.
        const QString file = QDir(work.path())
                                 .filePath(QStringLiteral("day/") +
                                           report::reportFileStem(e.code, e.firstName + u' ' + e.lastName) + ".pdf");
        if (!QFile::exists(file))
            continue;
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), file, QStringLiteral("-")});
        // Without a usable pdftotext the check stops here, but the timings are still printed
        // unless a file read earlier was misnamed.
        if (!text.waitForFinished(30000) || text.exitCode() != 0) {
            std::printf("pdftotext is missing or failed: the files' text is not checked\n");
            break;
        }
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // The code has to stand free of other digits: 12 is found in "12 " or "(12)", but not in
        // 112 or 120.
        const QRegularExpression code(QStringLiteral("(^|\\D)%1(\\D|$)").arg(e.code));
        if (content.contains(code) && content.contains(e.firstName) && content.contains(e.lastName))
            ++named;
        else
            misnamed << e.code;
    }
    std::printf("%d files name their own examinee (code, first and last name)%s%s\n", named,
                misnamed.isEmpty() ? "" : "; not: ", qPrintable(misnamed.mid(0, 10).join(u' ')));
    if (!misnamed.isEmpty())
        return 1;
    std::printf("day's reports:       wall %.2f s, cpu %.2f s\n", day.wall, day.cpu);
    std::printf("one report x %d:   wall %.2f s, cpu %.2f s\n", count, loop.wall, loop.cpu);
    std::printf("day's reports / one report in a loop: wall %.2fx, cpu %.2fx (goal: at most 2x)\n",
                day.wall / loop.wall, day.cpu / loop.cpu);
    // Wall time alone decides the exit code. With the loop at 5 s, a day's run of 9 s (1.8x) gives
    // 0 and one of 11 s (2.2x) gives 3; 1 and 2 are kept for failures and wrong usage.
    return day.wall <= 2 * loop.wall ? 0 : 3;
}
