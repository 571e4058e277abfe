#pragma once

#include <QLockFile>
#include <QString>

namespace velor::shell {

// One copy of the program per program folder: a lock file beside the databases. A lock left by a
// copy that crashed names a process that no longer runs, and is taken over.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& folder);

    // False only when another running copy holds the lock. A folder where no lock can be written
    // at all does not keep the program from starting.
    bool acquire();
    bool isHeld() const { return m_lock.isLocked(); }
    void release() { m_lock.unlock(); }

    static QString lockPath(const QString& folder);

private:
    QLockFile m_lock;
};

} // namespace velor::shell
