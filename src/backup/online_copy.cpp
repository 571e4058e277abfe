#include "backup/online_copy.h"

#include "backup/backup.h"
#include "backup/sealed_backup.h"
#include "storage/durable_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace velor::backup {

namespace {

// Pages copied per step; between steps a writer of the source may commit.
constexpr int kPagesPerStep = 1024;
// How long a source kept busy by a writer is waited for before the backup gives up.
constexpr int kMostWaitMs = 60'000;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

// A temporary file beside a destination, removed unless handed on.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString& destination)
        : m_path(QFileInfo(destination).absolutePath() + QStringLiteral("/.") + QFileInfo(destination).fileName() +
                 QStringLiteral(".partial"))
    {
        removeAll();
    }
    ~TemporaryBeside() { removeAll(); }
    const QString& path() const { return m_path; }

private:
    void removeAll()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
    }
    QString m_path;
};

} // namespace

bool snapshotDatabase(const QString& source, const QString& destination, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    const auto failed = [&](sqlite3* db, const QString& path) {
        why = QStringLiteral("کپي پايگاه داده %1 ممکن نشد: %2")
                  .arg(native(path), db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("حافظه کافي نيست"));
        return false;
    };
    if (!QFileInfo(source).isFile()) {
        why = QStringLiteral("فايل %1 پيدا نشد.").arg(native(source));
        return false;
    }
    QFile::remove(destination);
    // Made owner-only before SQLite opens it, whatever the umask: it holds the examinees.
    const int fd = ::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QStringLiteral("فايل %1 ساخته نشد: %2")
                  .arg(native(destination), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    Connection from;
    Connection to;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return failed(from.db, source);
    sqlite3_busy_timeout(from.db, 2000);
    if (sqlite3_open_v2(QFile::encodeName(destination).constData(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return failed(to.db, destination);
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup)
        return failed(to.db, destination);
    QElapsedTimer waited;
    waited.start();
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK)
            continue;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < kMostWaitMs) {
            QThread::msleep(50);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        why = QStringLiteral("کپي پايگاه داده %1 ممکن نشد: %2")
                  .arg(native(source), QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

bool backupLiveDatabase(const QString& source, const QString& destination, QString* error,
                        const QByteArray& sealingPassphrase)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    // A copy to be sealed is made in the program folder, beside its source, so that the examinees in
    // the clear never touch the destination's drive (a USB stick); a plain one beside the destination,
    // so that it is renamed into place.
    TemporaryBeside copy(sealingPassphrase.isEmpty() ? destination : source);
    if (!snapshotDatabase(source, copy.path(), &why))
        return false;
    // The copy is judged before it is counted as a backup.
    const QString problem = mainDatabaseReason(copy.path());
    if (!problem.isEmpty()) {
        why = QStringLiteral("نسخه پشتيبان تهيه شده از %1 سالم نبود (%2).").arg(native(source), problem);
        return false;
    }
    if (!sealingPassphrase.isEmpty())
        return sealFile(copy.path(), destination, sealingPassphrase, &why);
    QString reason;
    if (!replaceFile(copy.path(), destination, &reason)) {
        why = QStringLiteral("فايل %1 ذخيره نشد: %2").arg(native(destination), reason);
        return false;
    }
    return true;
}

} // namespace velor::backup
