#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace velor::backup {

// The automatic backup's settings, a workstation's own (automatic-backup.ini of the program folder,
// beside the other files of this workstation's settings).
struct AutomaticBackupSettings {
    bool enabled = true;
    bool atExit = false;
    QString folder;         // empty: Back of the program folder
    QString passphraseFile; // empty: copies are not sealed; else sealed with this file's first line

    static QString settingsPath(const QString& programFolder);
    static AutomaticBackupSettings read(const QString& programFolder);
    bool save(const QString& programFolder, QString* error) const;
    // Where the copies go.
    QString backupFolder(const QString& programFolder) const;
};

// An automatic copy's name holds when it was made: VELOR-auto-2026-12-14-093015.mdbB. Only files so
// named are ever counted or removed by the rotation; anything else in the folder is left alone.
QString automaticBackupName(const QDateTime& made);
// When a name of that pattern says its copy was made; invalid for any other name.
QDateTime automaticBackupTime(const QString& fileName);

// Which automatic copies to keep: the newest of each of the 7 latest days with a copy, of each of
// the 4 latest weeks (ISO weeks) and of each of the 12 latest months; the rest are removed. Names
// not of the pattern are in neither list.
struct RotationPlan {
    QStringList keep;
    QStringList remove;
};
RotationPlan planRotation(const QStringList& fileNames);

enum class AutomaticOutcome {
    Made,      // a new verified copy
    Unchanged, // nothing changed since the last automatic copy: no new one
    NotDue,    // today's copy exists (a start that is not the day's first)
    Disabled,
    OnServer, // the examinees are on the server: its own backups keep them
    Busy,     // another backup or restore holds the lock: tried again at the next start
    Failed,
};

struct AutomaticResult {
    AutomaticOutcome outcome = AutomaticOutcome::Failed;
    QString file;        // the copy made
    QStringList removed; // old copies removed by the rotation
    QString message;     // Persian: why it failed, or the server's note
};

enum class AutomaticTrigger { Start, Exit };

// One automatic backup of the program folder at `now`: due on the day's first start (or at exit
// when chosen); skipped when the main file has not changed since the last automatic copy; the copy is
// made while the program may be working (online copy), checked, synced and renamed into place, then
// the old copies rotated. A failure leaves the day not done, so the next start tries again. Blocks:
// run it off the user interface's thread.
AutomaticResult runAutomaticBackup(const QString& programFolder, const QDateTime& now, AutomaticTrigger trigger);

// The Persian message a failure is shown with, once.
QString automaticFailureText(const AutomaticResult& result);

} // namespace velor::backup
