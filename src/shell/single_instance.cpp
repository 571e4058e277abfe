#include "shell/single_instance.h"

#include "storage/program_folder.h"

namespace velor::shell {

QString SingleInstanceLock::lockPath(const QString& folder)
{
    return programPath(folder, QStringLiteral("velor.lock"));
}

SingleInstanceLock::SingleInstanceLock(const QString& folder) : m_lock(lockPath(folder))
{
    // Never stale by age: a copy left open for days still owns its folder. A lock whose process has
    // died is recognised as stale all the same.
    m_lock.setStaleLockTime(0);
}

bool SingleInstanceLock::acquire()
{
    if (m_lock.isLocked())
        return true;
    if (m_lock.tryLock(0))
        return true;
    return m_lock.error() != QLockFile::LockFailedError;
}

} // namespace velor::shell
