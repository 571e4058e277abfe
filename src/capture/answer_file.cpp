/*
 * Brings a chosen answer file into the program folder as the staging file and reads the staging
 * file back on request. A load checks the chosen file, copies it to a temporary file, has the
 * caller's reader judge that copy and only then renames it into place. The staging database itself
 * is not replaced before the copy has been accepted. Errors travel back as a Persian reason inside
 * the returned result.
 */
#include "capture/answer_file.h"

#include "capture/capture_messages.h"
#include "capture/capture_settings.h"
#include "storage/answer_file_rows.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/file_vetting.h"
#include "storage/program_folder.h"
#include "storage/regular_file.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <unistd.h>

namespace velor::capture {

namespace {

AnswerFileLoad refused(const QString& reason)
{
    return {false, reason, {}};
}

// SQLite's companions of a database file: a hot journal left beside a file would be played back
// into whatever file carries that name next.
const QStringList kCompanionSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// A companion that does not exist counts as removed. After a failure the loop goes on, so one
// stuck file does not leave the others behind.
bool removeCompanions(const QString& databasePath)
{
    bool ok = true;
    for (const QString& suffix : kCompanionSuffixes) {
        const QString companion = databasePath + suffix;
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            ok = false;
    }
    return ok;
}

// Removes a temporary database's companions however the load ends.
struct CompanionCleanup {
    QString path;
    ~CompanionCleanup() { removeCompanions(path); }
};

bool copyInto(const QString& source, QFile& target, QString* error)
{
    QFile in(source);
    if (!openRegularFile(in, QIODevice::ReadOnly, error))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            *error = target.errorString();
            return false;
        }
    }
    // flush() hands Qt's buffer to the system and fsync() the system's to the disk, so the order
    // matters. The later rename then cannot put a name in place whose contents are not yet
    // written.
    if (!target.flush() || ::fsync(target.handle()) != 0) {
        *error = target.errorString();
        return false;
    }
    return true;
}

} // namespace

Message AnswerFileLoad::message() const
{
    return ok ? messages::answerFileLoaded() : messages::answerFileRefused(reason);
}

// If the database cannot be opened, the reader is not called and the error is the one from
// opening.
bool readStagingAnswers(const QString& programFolder, AnswerSet* answers, QString* error)
{
    auto staging = Database::openReadOnly(programPath(programFolder, schema::fileName(DbFile::Staging)), error);
    return staging && readFirstAnswerRows(*staging, answers, error);
}

AnswerFileLoad loadAnswerFile(const QString& programFolder, const QString& chosen, const AnswerFileReader& read)
{
    const QFileInfo source(chosen);
    const QString irregular = notRegularFileReason(chosen);
    if (!irregular.isEmpty())
        return refused(QStringLiteral("فايل انتخاب شده %1.").arg(irregular));
    if (source.size() > settings::kMaxAnswerFileBytes)
        return refused(QStringLiteral("فايل انتخاب شده براي فايل پاسخ آزمودني بيش از اندازه بزرگ است."));

    const QString stagingPath = programPath(programFolder, schema::fileName(DbFile::Staging));
    // The copy sits in the program folder, so the rename below stays on one file system.
    QTemporaryFile copy(answerFileCopyTemplate(programFolder));
    if (!copy.open())
        return refused(QStringLiteral("در پوشه برنامه نمي توان نوشت: ") + copy.errorString());
    // The name exists only once the temporary file is open. Being declared after it, this object
    // is destroyed first.
    CompanionCleanup cleanup{copy.fileName()};
    QString error;
    if (!copyInto(chosen, copy, &error))
        return refused(QStringLiteral("فايل انتخاب شده كپي نشد: ") + error);
    copy.close();

    // Exactly the bytes that become Logo.skn are the ones read.
    const AnswerFileRead answers = read(copy.fileName());
    if (!answers.ok)
        return refused(answers.reason);

    // This must precede the rename, or a journal left by the old staging file would meet the new
    // one. The reader may have left companions beside the copy too.
    if (!removeCompanions(copy.fileName()) || !removeCompanions(stagingPath))
        return refused(QStringLiteral("فايل هاي موقت كنار %1 پاك نمي شود.").arg(schema::fileName(DbFile::Staging)));
    if (!replaceFile(copy.fileName(), stagingPath, &error))
        return refused(QStringLiteral("فايل %1 جايگزين نشد: %2").arg(schema::fileName(DbFile::Staging), error));
    // The temporary name has been given up by the rename, so the destructor has nothing left to
    // delete.
    copy.setAutoRemove(false);
    return {true, QString(), answers.answers};
}

} // namespace velor::capture
