#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace velor::backup {

// Copies go in blocks of this many bytes, the last block holding the remainder.
inline constexpr qint64 kBlockSize = 4048;

struct CopyHooks {
    // Called before each block; the windows let the user interface process its events here.
    std::function<void()> beforeBlock;
    // Called with the size of each block once it is written.
    std::function<void(qint64)> afterBlock;
};

// Told how many bytes of how many a copy has done.
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;

// The default hooks of the windows: pending events are processed about every 16 ms, often enough for
// a smooth window and rarely enough to cost next to nothing (once per block cost more than the copy),
// and then `progress`, if given, hears how far the copy of `total` bytes has come.
CopyHooks keepResponsive(qint64 total = 0, const CopyProgress& progress = {});

// Copies source to destination byte for byte, in blocks. The destination is written under a
// temporary name beside it and takes its place only when the copy is complete, so a failed copy
// leaves an existing destination as it was. On failure, *error holds a Persian description.
bool copyInBlocks(const QString& source, const QString& destination, QString* error, const CopyHooks& hooks = {});

// Connections of this process that still have the file open. A database file is copied only when
// there are none, so that no half-written page ends up in a copy.
QStringList openConnectionsTo(const QString& path);

// Why the file at path is not a VELOR main database, as a Persian sentence naming the file: not an
// SQLite file, a schema other than exactly the program's own tables and columns (triggers, views,
// generated columns and constraints included), or a failed quick check. Empty when it is one. The
// file is opened only for reading; the schema is vetted before anything else reads it.
QString mainDatabaseProblem(const QString& path);

// The same judgement as a short phrase without the file name; what the isolated reader runs.
QString mainDatabaseReason(const QString& path);

// Judges a copy of a backup; returns the short Persian reason it may not be restored, or empty.
using BackupChecker = std::function<QString(const QString& copy)>;

// NotUnsealed: a sealed backup that its passphrase did not open (wrong, changed or cut; see sealed_backup.h).
enum class RestoreOutcome { Restored, NotMainDatabase, CopyFailed, Busy, NotUnsealed };

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::CopyFailed;
    QString detail; // Persian description of what went wrong
};

// Puts a backup back as DBVELOR.mdb of the program folder: the backup is copied to a temporary file
// in the folder, that copy is checked to be a VELOR main database, and only then is it renamed over
// DBVELOR.mdb (synced first). Anything else leaves DBVELOR.mdb untouched.
// The audit trail's entry names the backup as `chosenFile` (the file the user chose, when
// backupFile is an opened copy of a sealed one) or else backupFile.
RestoreResult restoreMainDatabase(const QString& backupFile, const QString& folder,
                                  const CopyHooks& hooks = keepResponsive(),
                                  const BackupChecker& check = mainDatabaseReason,
                                  const QString& chosenFile = QString());

// Backs up DBVELOR.mdb of the program folder to destination; sealed with the passphrase when one
// is given (sealed_backup.h), a plain copy otherwise.
bool backupMainDatabase(const QString& folder, const QString& destination, QString* error,
                        const CopyHooks& hooks = keepResponsive(), const QByteArray& sealingPassphrase = {});

// "9.05": hour without a leading zero, minutes with two digits.
QString clockText(const QTime& time);

// When server.ini puts the examinees on the clinic's server, what the backup window tells the user:
// backup and restore here cover only this workstation's file, and the examinees are kept by the
// server's own backups (pg_dump). Empty when the examinees are in the program folder.
QString serverBackupNote(const QString& folder);
// The proposed backup name: "VELOR" "در تاريخ" date " ساعت)" clock ")" ".mdbB".
QString proposedBackupName(const QString& dateText, const QString& clockText);

} // namespace velor::backup
