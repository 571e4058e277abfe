/*
 * Copies the main database out to a backup and puts a backup back in its place, refusing both
 * while this program has a connection open to the main file. A backup goes to its destination
 * plain or sealed. A restore goes through a staged copy in a fixed order: copy, sync and digest
 * alongside the check, trail entry, removal of the old journals, replacement. The main file itself
 * is untouched until that last step, so a refusal or failure before it leaves the old file in
 * place. Block hooks let both directions show progress.
 */
#include "backup/backup.h"

#include "backup/sealed_backup.h"
#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/file_vetting.h"
#include "storage/program_folder.h"
#include "storage/regular_file.h"
#include "storage/schema.h"
#include "storage/server_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>

namespace velor::backup {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Blocks read and written with one call each: one system call per 4048-byte block cost more than
// the copy itself.
constexpr qint64 kBlocksPerCall = 64;

// Moves up to 64 blocks per call but runs the hooks once per block. With 4048-byte blocks a file
// of 10000 bytes is one read and (10000 + 4047) / 4048 = 3 blocks, and afterBlock gets 4048, 4048
// and 1904.
bool copyBlocks(QFile& in, QIODevice& out, const QString& destination, QString* error, const CopyHooks& hooks)
{
    QByteArray buffer(kBlockSize * kBlocksPerCall, Qt::Uninitialized); // one buffer for every block
    // The length is fixed at the start: bytes added later are not copied, and a file that shrinks
    // ends in a read error.
    qint64 left = in.size();
    while (left > 0) {
        const qint64 size = std::min(left, qint64(buffer.size()));
        const qint64 blocks = (size + kBlockSize - 1) / kBlockSize;
        if (hooks.beforeBlock) {
            for (qint64 b = 0; b < blocks; ++b)
                hooks.beforeBlock();
        }
        if (in.read(buffer.data(), size) != size) {
            *error = QStringLiteral("خواندن فايل %1 ممکن نشد: %2").arg(native(in.fileName()), in.errorString());
            return false;
        }
        if (out.write(buffer.constData(), size) != size) {
            *error = writeFailureText(destination, out.errorString());
            return false;
        }
        left -= size;
        if (hooks.afterBlock) {
            for (qint64 done = 0; done < size; done += kBlockSize)
                hooks.afterBlock(std::min(kBlockSize, size - done));
        }
    }
    return true;
}

// Only a regular file is opened: a FIFO chosen as the source would hold the window forever.
bool openSource(QFile& in, QString* error)
{
    QString reason;
    if (openRegularFile(in, QIODevice::ReadOnly | QIODevice::Unbuffered, &reason))
        return true;
    *error = QStringLiteral("فايل %1 باز نشد: %2").arg(native(in.fileName()), reason);
    return false;
}

// Canonical paths see through symbolic links but are empty for a file that does not exist; then
// the cleaned absolute paths are compared instead.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Journal files belong to the database file they sit beside; after a restore they would be applied
// to the wrong file.
void removeCompanions(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// Both hooks share one state, which lives as long as either of them. Progress is reported before a
// block and at most about every 16 ms, so the last call may show less than the total. Events run
// inside the copy, so the caller's handlers can be entered while it is under way.
CopyHooks keepResponsive(qint64 total, const CopyProgress& progress)
{
    struct State {
        QElapsedTimer sinceEvents;
        qint64 copied = 0;
    };
    auto state = std::make_shared<State>();
    state->sinceEvents.start();
    CopyHooks hooks;
    hooks.beforeBlock = [state, total, progress] {
        if (state->sinceEvents.elapsed() < 16)
            return;
        if (progress)
            progress(state->copied, total);
        QCoreApplication::processEvents();
        state->sinceEvents.restart();
    };
    hooks.afterBlock = [state](qint64 size) { state->copied += size; };
    return hooks;
}

// QSaveFile writes to a temporary file and renames it on commit, so an existing destination keeps
// its old content when the copy fails. error may be null.
bool copyInBlocks(const QString& source, const QString& destination, QString* error, const CopyHooks& hooks)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    if (sameFile(source, destination) && QFileInfo::exists(destination)) {
        why = QStringLiteral("فايل مبدأ و مقصد يکي است: %1").arg(native(source));
        return false;
    }
    QFile in(source);
    if (!openSource(in, &why))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = QStringLiteral("فايل %1 ساخته نشد: %2").arg(native(destination), out.errorString());
        return false;
    }
    if (!copyBlocks(in, out, destination, &why, hooks)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        why = writeFailureText(destination, out.errorString());
        return false;
    }
    return true;
}

QStringList openConnectionsTo(const QString& path)
{
    QStringList names;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // Passing false keeps the lookup from opening a connection that is closed.
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && sameFile(db.databaseName(), path))
            names << name;
    }
    return names;
}

namespace {

QString notMainDatabase(const QString& path, const QString& reason)
{
    return QStringLiteral("فايل %1 نسخه پشتيبان پايگاه داده VELOR نيست (%2).").arg(native(path), reason);
}

} // namespace

// Gives the bare reason, empty when the file passes; mainDatabaseProblem wraps the same reason in
// a full sentence.
QString mainDatabaseReason(const QString& path)
{
    return vetting::sqliteFileProblem(path, vetting::Expected::MainDatabase);
}

QString mainDatabaseProblem(const QString& path)
{
    const QString reason = mainDatabaseReason(path);
    return reason.isEmpty() ? QString() : notMainDatabase(path, reason);
}

// The file is copied as plain bytes outside SQLite, so an open connection could change it halfway;
// such a backup is refused. An empty passphrase means an unsealed copy.
bool backupMainDatabase(const QString& folder, const QString& destination, QString* error, const CopyHooks& hooks,
                        const QByteArray& sealingPassphrase)
{
    const QString main = programPath(folder, schema::fileName(DbFile::Main));
    if (!openConnectionsTo(main).isEmpty()) {
        if (error)
            *error =
                QStringLiteral("پايگاه داده هنوز در حال استفاده است. همه پنجره ها را ببنديد و دوباره امتحان کنيد.");
        return false;
    }
    if (!sealingPassphrase.isEmpty())
        return sealFile(main, destination, sealingPassphrase, error, hooks);
    return copyInBlocks(main, destination, error, hooks);
}

namespace {

// One entry for the restore, naming the backup and the digest of exactly the bytes restored. Written
// through the staged copy's connection, which finds the program folder's trail beside it.
QString recordRestore(const QString& backupFile, const QString& staged, const QString& digest)
{
    // The connection closes when this function returns, before the caller moves the staged file.
    // An empty result means the entry was written.
    QString error;
    const std::unique_ptr<Database> db = Database::open(staged, &error);
    if (!db)
        return auditFailureMessage(error);
    const QJsonObject details{{QStringLiteral("file"), QFileInfo(backupFile).fileName()},
                              {QStringLiteral("size"), QFileInfo(staged).size()},
                              {QStringLiteral("blake2b"), digest}};
    if (!recordAuditEvent(*db, QString(), AuditEvent::BackupRestored, details, &error))
        return error;
    return QString();
}

} // namespace

// chosenFile, when given, is the name entered in the trail instead of backupFile; the messages go
// on naming backupFile. check accepts the staged copy with an empty text and refuses it with a
// reason.
RestoreResult restoreMainDatabase(const QString& backupFile, const QString& folder, const CopyHooks& hooks,
                                  const BackupChecker& check, const QString& chosenFile)
{
    const QString main = programPath(folder, schema::fileName(DbFile::Main));
    if (!openConnectionsTo(main).isEmpty())
        return {RestoreOutcome::Busy,
                QStringLiteral("پايگاه داده هنوز در حال استفاده است. همه پنجره ها را ببنديد و دوباره امتحان کنيد.")};
    if (sameFile(backupFile, main))
        return {RestoreOutcome::NotMainDatabase, QStringLiteral("فايل انتخاب شده خود پايگاه داده فعلي است.")};

    const QString staging = restoreStagingPath(folder);
    QFile::remove(staging);
    {
        // This block closes both files before the staged copy is synced, digested and opened by
        // the reader.
        QFile in(backupFile);
        QString error;
        if (!openSource(in, &error))
            return {RestoreOutcome::CopyFailed, error};
        // Refused before the copy: a database followed by gigabytes of zeros (or a sparse file) would
        // otherwise be written out whole first.
        if (const QString trailing = vetting::trailingBytesProblem(in); !trailing.isEmpty())
            return {RestoreOutcome::NotMainDatabase, notMainDatabase(backupFile, trailing)};
        QFile out(staging);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return {RestoreOutcome::CopyFailed,
                    QStringLiteral("فايل %1 ساخته نشد: %2").arg(native(staging), out.errorString())};
        const bool copied = copyBlocks(in, out, staging, &error, hooks) && out.flush();
        out.close();
        // A failed flush or close leaves error empty, so the text is then built from the file's
        // own error.
        if (!copied || out.error() != QFileDevice::NoError) {
            QFile::remove(staging);
            return {RestoreOutcome::CopyFailed, error.isEmpty() ? writeFailureText(staging, out.errorString()) : error};
        }
    }
    // The copy goes to disk and is digested on the other core while the reader judges it: nothing
    // writes the staged file in between, and it takes the main file's place only after all three.
    struct SyncAndDigest {
        bool synced = false;
        QString syncFailure;
        QString digest;
    };
    // The async policy forces a second thread; the default one could put the work off until get.
    // The path is captured by value, so the thread has its own.
    std::future<SyncAndDigest> written = std::async(std::launch::async, [staging] {
        SyncAndDigest result;
        result.synced = syncFile(staging);
        // errno is read at once and in this thread, before another call can overwrite it.
        if (!result.synced)
            result.syncFailure = QString::fromLocal8Bit(std::strerror(errno));
        result.digest = fileDigest(staging);
        return result;
    });
    // Checked on the copy, so exactly the bytes that will become the database are the ones judged.
    removeCompanions(staging);
    // Journals beside the staged file are cleared before the check, so that a stale one is not
    // applied to it, and again afterwards in case the reader left some.
    const QString reason = check(staging);
    removeCompanions(staging);
    // The wait comes before any removal or move, since the other thread may still be reading the
    // file until then.
    const SyncAndDigest staged = written.get();
    if (!staged.synced) {
        QFile::remove(staging);
        return {RestoreOutcome::CopyFailed, writeFailureText(staging, staged.syncFailure)};
    }
    if (!reason.isEmpty()) {
        QFile::remove(staging);
        return {RestoreOutcome::NotMainDatabase, notMainDatabase(backupFile, reason)};
    }
    // The restore's entry goes into the trail before the copy takes the main file's place: a trail
    // that cannot be written stops the restore.
    if (const QString trailError =
            recordRestore(chosenFile.isEmpty() ? backupFile : chosenFile, staging, staged.digest);
        !trailError.isEmpty()) {
        QFile::remove(staging);
        return {RestoreOutcome::CopyFailed, trailError};
    }
    // The old file's journals go first; left under the same name beside the new file, they could
    // be applied to it.
    removeCompanions(main);
    QString error;
    if (!replaceFile(staging, main, &error)) {
        QFile::remove(staging);
        return {RestoreOutcome::CopyFailed, QStringLiteral("جايگزيني %1 ممکن نشد: %2").arg(native(main), error)};
    }
    return {RestoreOutcome::Restored, QString()};
}

// The minute is padded but the hour is not: five past nine gives 9.05. The dot also suits file
// names, where Windows does not allow a colon.
QString clockText(const QTime& time)
{
    return QStringLiteral("%1.%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString proposedBackupName(const QString& dateText, const QString& clock)
{
    return QStringLiteral("VELOR") + QStringLiteral("در تاريخ") + dateText + QStringLiteral(" ساعت)") + clock +
           QStringLiteral(")") + QStringLiteral(".mdbB");
}

// Empty means that no server settings were found. A read that fails with a text in ignored still
// gives the note, with the settings file's name in place of the server's, so the automatic backup
// does not run then either.
QString serverBackupNote(const QString& folder)
{
    QString ignored;
    const std::optional<ServerSettings> server = readServerSettings(folder, &ignored);
    if (!server && ignored.isEmpty())
        return QString();
    const QString name = server ? server->describe() : server::kSettingsFile;
    return QStringLiteral("آزمودني ها روي سرور پايگاه داده %1 نگهداري مي شوند. پشتيبان گيري و بازيابي آنها "
                          "با پشتيبان هاي خود سرور (pg_dump و pg_restore) انجام مي شود؛ اين پنجره فقط فايل "
                          "برنامه در همين رايانه را پشتيبان مي گيرد و بازيابي مي كند.")
        .arg(name);
}

} // namespace velor::backup
