// What the audit trail adds to batch scoring: the same batch on copies of one generated folder, with
// the trail's entry and without it, turn about, so a busy machine slows both alike.
//
//     trail_bench FOLDER [ROUNDS]      FOLDER: a program folder with generated examinees, unscored
#include "bench_clock.h"
#include "content/inventory_content.h"
#include "scoring/batch_scoring.h"
#include "scoring/scoring_data.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velor;
using bench::cpuSeconds;
using bench::load;

namespace {

// Times the scoring and commit of a batch on fresh copies of one main file, alternately without
// and with the trail, and prints median wall and CPU times and their ratios. The time lists are
// indexed by 0 for without and 1 for with. The median sorts its own copy and takes the element at
// half the size, so of four values it returns the third smallest. A failed copy, open or scoring
// ends the run with code 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: trail_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const ScoringData data = ScoringData::fromContent(InventoryContent::builtIn());
    std::vector<double> wall[2], cpu[2];
    std::printf("load before: %s\n", load().c_str());
    for (int round = 0; round < rounds; ++round) {
        for (int withTrail = 0; withTrail < 2; ++withTrail) {
            // Scoring is committed into the file, so each run needs an unscored copy of its own.
            // The database is declared after the folder and is therefore closed before the folder
            // is deleted.
            QTemporaryDir copy;
            const QString main = programPath(copy.path(), schema::fileName(DbFile::Main));
            if (!QFile::copy(programPath(source, schema::fileName(DbFile::Main)), main)) {
                std::fprintf(stderr, "cannot copy the main file of %s\n", argv[1]);
                return 1;
            }
            QString error;
            auto db = Database::open(main, &error);
            if (!db) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            // Copying and opening are left out of the timing; building the batch, running it and
            // committing it are in it.
            QElapsedTimer timer;
            const double cpuStart = cpuSeconds();
            timer.start();
            BatchScoring batch(*db, data);
            batch.setRecordsTrail(withTrail == 1);
            if (!batch.run({}, &error) || !batch.commit(&error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            wall[withTrail].push_back(double(timer.nsecsElapsed()) / 1e9);
            cpu[withTrail].push_back(cpuSeconds() - cpuStart);
        }
    }
    std::printf("batch scoring, first scoring, median of %d rounds:\n", rounds);
    std::printf("  without the trail  %.3f s wall  %.3f s cpu\n", median(wall[0]), median(cpu[0]));
    std::printf("  with the trail     %.3f s wall  %.3f s cpu\n", median(wall[1]), median(cpu[1]));
    // The ratio is taken between the two medians, not per round: 2.0 s without and 2.1 s with
    // prints 1.050x.
    std::printf("  ratio              %.3fx wall  %.3fx cpu   (goal at most 1.10x)\n",
                median(wall[1]) / median(wall[0]), median(cpu[1]) / median(cpu[0]));
    std::printf("load after: %s\n", load().c_str());
    return 0;
}
