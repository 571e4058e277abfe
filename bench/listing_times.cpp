// The lookup window's reads on one program folder, made through the window's own models and opener:
// a file, or the clinic's server when the folder's server.ini names one. Prints the median
// milliseconds of
//   open:   the opener, the grid's model (its count) and the page of the newest examinee, whom the
//           window selects at the bottom, then the first page of both name boxes' lists;
//   filter: the key that completes a first name: the suggestions for the typed name and the
//           filtered grid's first page (a filtered grid is not counted, as in the window);
// and, for a look at where the time goes, the grid part of the opening alone. bench/server.sh sets
// them side by side for both engines.
//
//     listing_times FOLDER [ROUNDS]
#include "registry/ui/examinee_models.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/program_databases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velor;
using registry::ExamineeTableModel;
using registry::NameListModel;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The lookup window's number of suggestions under a name box.
constexpr int kCompletions = 30;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: listing_times FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    std::vector<double> open, grid, filter;
    qint64 listed = 0, matched = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        auto db = openExamineeDatabase(folder, &error);
        if (!db) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QString newestName;
        {
            ExamineeTableModel model(*db);
            listed = model.rowCount();
            if (listed == 0 || !model.isReadable()) {
                std::fprintf(stderr, "no examinees listed: %s\n", qPrintable(model.lastError()));
                return 1;
            }
            newestName = model.data(model.index(int(listed - 1), 1)).toString();
            grid.push_back(clock.nsecsElapsed() / 1e6);
            NameListModel firstNames(*db, ExamineeListing::Column::FirstName);
            NameListModel lastNames(*db, ExamineeListing::Column::LastName);
            open.push_back(clock.nsecsElapsed() / 1e6);
            if (firstNames.rowCount() == 0 || lastNames.rowCount() == 0)
                return 1;

            ExamineeListing completions(*db);
            clock.restart();
            const QStringList suggested =
                completions.distinctValues(ExamineeListing::Column::FirstName, newestName, kCompletions);
            model.setFilter(ExamineeListing::Column::FirstName, newestName);
            const QString first = model.data(model.index(0, 0)).toString();
            filter.push_back(clock.nsecsElapsed() / 1e6);
            matched = model.rowCount();
            if (suggested.isEmpty() || first.isEmpty())
                return 1;
        }
    }
    std::printf("%.2f %.2f %.2f %lld %lld\n", median(open), median(filter), median(grid), listed, matched);
    return 0;
}
