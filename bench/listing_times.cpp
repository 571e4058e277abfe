// The lookup list on one program folder, through the same opener the windows use: a file, or the
// clinic's server when the folder's server.ini names one. Prints the median milliseconds of opening
// the list (connect, count, the last page the grid shows first) and of a name filter (count and
// first page), for bench/server.sh to set side by side.
//
//     listing_times FOLDER [ROUNDS]
#include "storage/database.h"
#include "storage/examinee_database.h"
#include "storage/examinee_listing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velor;

namespace {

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
        std::fprintf(stderr, "usage: listing_times FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    std::vector<double> open, filter;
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
        ExamineeListing listing(*db);
        listed = listing.count();
        const QList<ListedExaminee> page = listing.rows(std::max<qint64>(0, listed - 30), 30, listed);
        open.push_back(clock.nsecsElapsed() / 1e6);
        if (page.isEmpty())
            return 1;

        clock.restart();
        listing.setFilter(ExamineeListing::Column::FirstName, page.last().firstName);
        matched = listing.count();
        listing.rows(0, 30, matched);
        filter.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("%.2f %.2f %lld %lld\n", median(open), median(filter), listed, matched);
    return 0;
}
