// What sealing costs a backup: the backup window's plain copy and its sealed backup of the same
// 200 MB main file, timed in one run, alternating, best of five each. Prints both, the ratio (the
// target is at most 1.5) and the machine's load. usage: seal_bench [MEGABYTES]
#include "backup/backup.h"
#include "content/installer.h"
#include "content/inventory_content.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace velor;

namespace {

// Generated examinees until the main file has the size asked for.
bool fill(const QString& path, qint64 bytes)
{
    // Goes straight to SQLite and only adds rows: the file must already hold the IDE table, or
    // preparing the insert fails.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // One transaction around all the inserts; otherwise each row would be committed, and synced,
    // by itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO IDE (Code, FName, LName, Taf) VALUES (?, ?, ?, ?)", -1, &insert, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // A fixed seed, so every run generates the same names and texts.
    QRandomGenerator random(27);
    // Draws from the 30 code points U+0627 to U+0644. Each takes two bytes in UTF-8, so a text of
    // length 120 fills 240 bytes.
    const auto text = [&random](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += QChar(0x0627 + int(random.bounded(30)));
        return s.toUtf8();
    };
    qint64 code = 1;
    // The size is looked at only after each 5000 rows. A row carries about 280 bytes of text, so
    // the file can pass the size asked for by roughly one batch, some 1.4 MB. The code runs on
    // across batches and stays unique.
    for (;;) {
        for (int i = 0; i < 5000; ++i, ++code) {
            const QByteArray c = QByteArray::number(code), f = text(8), l = text(10), a = text(120);
            // SQLITE_TRANSIENT makes SQLite take its own copy: the byte arrays end with this pass,
            // while bindings outlive the reset.
            sqlite3_bind_text(insert, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, f.constData(), int(f.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, l.constData(), int(l.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, a.constData(), int(a.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                // The statement has to be finalized before the close, which SQLite refuses while
                // one is still open. Closing without a commit rolls the rows back.
                sqlite3_finalize(insert);
                sqlite3_close(db);
                return false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_stmt* pages = nullptr;
        // Asked through the same connection, the page count includes the rows not yet committed,
        // which the file's size on disk need not show.
        sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1, &pages,
                           nullptr);
        sqlite3_step(pages);
        const qint64 size = sqlite3_column_int64(pages, 0);
        sqlite3_finalize(pages);
        if (size >= bytes)
            break;
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Wall time of one backup. A failure ends the whole program, so no failed run's time can become
// the best of its series.
double seconds(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run()) {
        std::fprintf(stderr, "a backup failed\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0, for which fill still writes one batch of 5000
    // examinees.
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The order matters: installMissing lays out the main file that fill then adds rows to. The
    // shift turns megabytes into bytes, 200 into 209,715,200.
    if (!installMissing(folder, InventoryContent::builtIn()).ok() ||
        !fill(programPath(folder, schema::fileName(DbFile::Main)), megabytes << 20)) {
        std::fprintf(stderr, "could not lay out the program folder\n");
        return 1;
    }
    const qint64 size = QFileInfo(programPath(folder, schema::fileName(DbFile::Main))).size();
    const QString plainCopy = programPath(folder, QStringLiteral("Back/plain.mdbB"));
    const QString sealedCopy = programPath(folder, QStringLiteral("Back/sealed.mdbB"));
    const QByteArray passphrase = "a passphrase of the clinic";
    QString error;
    std::vector<double> plain, sealed;
    // Plain and sealed take turns within each round, so that a slow spell of the machine is likely
    // to touch both series.
    for (int round = 0; round < 5; ++round) {
        plain.push_back(seconds([&] { return backup::backupMainDatabase(folder, plainCopy, &error, {}); }));
        sealed.push_back(
            seconds([&] { return backup::backupMainDatabase(folder, sealedCopy, &error, {}, passphrase); }));
    }
    // Other work on the machine can only add time, so the shortest of the five is nearest to the
    // backup's own cost.
    const double bestPlain = *std::min_element(plain.begin(), plain.end());
    const double bestSealed = *std::min_element(sealed.begin(), sealed.end());
    const double ratio = bestSealed / bestPlain;
    // With 0.200 s plain and 0.260 s sealed the ratio is 1.30 and the target is met. The verdict
    // is only printed: the exit code is 0 either way, and 1 means that the folder could not be
    // laid out or a backup failed.
    std::printf("main file %.1f MB\nplain backup  %.3f s\nsealed backup %.3f s\nratio %.2f (target at most 1.50): %s\n"
                "load average %s\n",
                double(size) / (1 << 20), bestPlain, bestSealed, ratio, ratio <= 1.5 ? "met" : "NOT MET",
                qPrintable(load()));
    return 0;
}
