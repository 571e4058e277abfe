#pragma once

#include <QString>

namespace velor::backup {

// Only one backup or restore of a program folder runs at a time - the backup window, the automatic
// backup, velor-cli - in this process or any other: each holds an exclusive flock on a lock file of
// the folder while it copies. The system drops the lock when the holder ends, killed or not, so a
// stale lock never blocks a later backup.
class BackupLock {
public:
    explicit BackupLock(const QString& programFolder);
    ~BackupLock();
    BackupLock(const BackupLock&) = delete;
    BackupLock& operator=(const BackupLock&) = delete;

    // Takes the lock without waiting; false when another backup or restore holds it (or the lock
    // file cannot be made).
    bool tryLock();
    bool isHeld() const { return m_fd >= 0; }
    void unlock();

    static QString lockPath(const QString& programFolder);

private:
    QString m_path;
    int m_fd = -1;
};

// What the user is told when another backup or restore holds the lock.
QString backupBusyText();

} // namespace velor::backup
