/*
 * Guards a program folder with a non-blocking flock: tryLock opens the lock file and keeps its
 * descriptor only if the flock succeeds, and unlock or the destructor releases it.
 */
#include "backup/backup_lock.h"

#include "storage/program_folder.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velor::backup {

BackupLock::BackupLock(const QString& programFolder) : m_path(lockPath(programFolder)) {}

BackupLock::~BackupLock()
{
    unlock();
}

bool BackupLock::tryLock()
{
    // A second open would get its own file description, and flock would refuse it against the lock
    // this object already holds.
    if (m_fd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void BackupLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString BackupLock::lockPath(const QString& programFolder)
{
    return programPath(programFolder, QStringLiteral(".backup.lock"));
}

QString backupBusyText()
{
    return QStringLiteral("پشتيبان گيري يا بازيابي ديگري (مثلا پشتيبان گيري خودکار) در حال انجام است. چند لحظه "
                          "بعد دوباره امتحان کنيد.");
}

} // namespace velor::backup
