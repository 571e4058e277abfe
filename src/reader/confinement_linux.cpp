// The reader's confinement on Linux: resource limits (setrlimit) and a Landlock ruleset that refuses
// every write to the file system and TCP, where the kernel has Landlock. Another platform replaces
// this file only.
#include "reader/outside_reading.h"

#include <QStringList>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velor::reader {

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    return ::setrlimit(resource, &l) == 0;
}

// Newer kernels know more than Debian 12's headers say; the values are the kernel's ABI.
constexpr __u64 kTruncate = 1ULL << 14;     // ABI 3
constexpr __u64 kNetBindTcp = 1ULL << 0;    // ABI 4
constexpr __u64 kNetConnectTcp = 1ULL << 1; // ABI 4

struct RulesetAttributes {
    __u64 handledAccessFs;
    __u64 handledAccessNet; // known from ABI 4 on
};

// Every write-like access to the file system, as far as the running kernel knows them.
__u64 handledFileAccess(int abi)
{
    __u64 access = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                   LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                   LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        access |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        access |= kTruncate;
    return access;
}

bool forbidWrites(QString* how)
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        *how = QStringLiteral("no Landlock in this kernel");
        return false;
    }
    RulesetAttributes attributes = {handledFileAccess(int(abi)), 0};
    size_t size = sizeof attributes.handledAccessFs;
    if (abi >= 4) {
        attributes.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = sizeof attributes;
    }
    // No rule is added: every handled access is refused everywhere, reading stays allowed.
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (ruleset < 0) {
        *how = QStringLiteral("Landlock ruleset refused");
        return false;
    }
    const bool ok =
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::syscall(SYS_landlock_restrict_self, int(ruleset), 0) == 0;
    ::close(int(ruleset));
    *how = ok ? QStringLiteral("Landlock ABI %1: no writes").arg(abi) : QStringLiteral("Landlock not applied");
    return ok;
}

} // namespace

QString confineReader(int cpuSeconds, qint64 memoryBytes)
{
    QStringList applied;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer maps terabytes of shadow memory: under an address-space limit a sanitized
    // reader could not start. Sanitized builds only run the tests (`make test-asan`).
    memoryBytes = 0;
#endif
    if (cpuSeconds > 0 && limit(RLIMIT_CPU, rlim_t(cpuSeconds)))
        applied << QStringLiteral("cpu %1 s").arg(cpuSeconds);
    if (memoryBytes > 0 && limit(RLIMIT_AS, rlim_t(memoryBytes)))
        applied << QStringLiteral("memory %1 bytes").arg(memoryBytes);
    limit(RLIMIT_CORE, 0);
    QString how;
    forbidWrites(&how);
    applied << how;
    return applied.join(QStringLiteral("; "));
}

} // namespace velor::reader
