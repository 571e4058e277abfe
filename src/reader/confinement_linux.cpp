// The reader's confinement on Linux: resource limits (setrlimit), a Landlock ruleset that refuses
// every write to the file system, TCP, abstract UNIX sockets and signals out of the reader, as far as
// the kernel's Landlock goes, and a seccomp filter that lets through only the system calls a reader
// needs, which closes the rest on any kernel (no sockets of any kind, no new processes, no file
// opened for writing). Another platform replaces this file only.
#include "reader/outside_reading.h"

#include <QStringList>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace velor::reader {

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    return ::setrlimit(resource, &l) == 0;
}

// Newer kernels know more than Debian 12's headers say; the values are the kernel's ABI.
constexpr __u64 kTruncate = 1ULL << 14;               // ABI 3
constexpr __u64 kNetBindTcp = 1ULL << 0;              // ABI 4
constexpr __u64 kNetConnectTcp = 1ULL << 1;           // ABI 4
constexpr __u64 kIoctlDevice = 1ULL << 15;            // ABI 5
constexpr __u64 kScopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr __u64 kScopeSignal = 1ULL << 1;             // ABI 6

struct RulesetAttributes {
    __u64 handledAccessFs;
    __u64 handledAccessNet; // known from ABI 4 on
    __u64 scoped;           // known from ABI 6 on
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
    if (abi >= 5)
        access |= kIoctlDevice;
    return access;
}

bool forbidWrites(QString* how)
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        *how = QStringLiteral("no Landlock in this kernel");
        return false;
    }
    RulesetAttributes attributes = {handledFileAccess(int(abi)), 0, 0};
    size_t size = offsetof(RulesetAttributes, handledAccessNet);
    if (abi >= 4) {
        attributes.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(RulesetAttributes, scoped);
    }
    // No connecting to an abstract UNIX socket, no signal to a process outside the reader.
    if (abi >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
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

// A seccomp filter, written out by hand: the list is short, and a library for it would be one more
// package on every machine. A call not on the list fails with EPERM rather than killing the reader:
// a library that probes for a call it can do without goes on, and a parser that tries to reach out
// gets an error the reader reports like any other, instead of a crash that reads as a broken file.
class SyscallFilter {
public:
    // The call is allowed whatever its arguments.
    void allow(long nr)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 1));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // Allowed when argument `arg` has none of the bits of `mask`; otherwise it fails with `error`.
    void allowWithout(long nr, int arg, __u32 mask, int error)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 4));
        loadArgument(arg);
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, mask, 0, 1));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // Allowed when argument `arg` has one of the bits of `mask`; otherwise it fails with EPERM.
    void allowWith(long nr, int arg, __u32 mask)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 4));
        loadArgument(arg);
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, mask, 1, 0));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // Allowed when argument `arg` is one of `values`; otherwise it fails with `error`.
    void allowOnly(long nr, int arg, const std::vector<__u32>& values, int error)
    {
        const auto n = __u8(values.size());
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, __u8(n + 3)));
        loadArgument(arg);
        for (__u8 i = 0; i < n; ++i)
            m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, values[i], __u8(n - i), 0));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // The call fails with `error` (ENOSYS where the C library falls back to an older call).
    void refuse(long nr, int error)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 1));
        m_code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)));
    }

    bool install()
    {
        std::vector<sock_filter> program = {
            // Another architecture's numbers would mean other calls: refused outright.
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        // A check loads an argument only once its call has matched, and then always returns: the
        // next check still finds the call's number loaded.
        program.insert(program.end(), m_code.begin(), m_code.end());
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
        const sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) == 0;
    }

private:
#if defined(__x86_64__)
    static constexpr __u32 kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    static constexpr __u32 kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the reader's system call filter knows x86-64 and arm64"
#endif

    // The low 32 bits of an argument: flags, file descriptors and process ids all fit.
    void loadArgument(int arg)
    {
        m_code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, __u32(offsetof(seccomp_data, args) + 8 * size_t(arg))));
    }

    std::vector<sock_filter> m_code;
};

bool filterSystemCalls(QString* how)
{
    SyscallFilter filter;
    // Reading files, and the memory, time and identity calls of the C library, Qt, SQLite and GLib.
    for (const long nr : {
             SYS_read, SYS_readv, SYS_pread64, SYS_preadv, SYS_write, SYS_writev, SYS_lseek, SYS_close, SYS_newfstatat,
                 SYS_fstat, SYS_statx, SYS_fstatfs, SYS_statfs, SYS_readlinkat, SYS_faccessat, SYS_faccessat2,
                 SYS_getdents64, SYS_getcwd, SYS_fcntl, SYS_dup, SYS_dup3, SYS_fadvise64, SYS_mmap, SYS_munmap,
                 SYS_mprotect, SYS_mremap, SYS_madvise, SYS_brk, SYS_futex, SYS_set_robust_list, SYS_get_robust_list,
                 SYS_rseq, SYS_set_tid_address, SYS_membarrier, SYS_sched_getaffinity, SYS_sched_yield, SYS_getrlimit,
                 SYS_getrusage, SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid, SYS_getresuid, SYS_getresgid,
                 SYS_getpid, SYS_gettid, SYS_getppid, SYS_getrandom, SYS_eventfd2, SYS_pipe2, SYS_ppoll, SYS_pselect6,
                 SYS_epoll_create1, SYS_epoll_ctl, SYS_epoll_pwait, SYS_clock_gettime, SYS_clock_getres,
                 SYS_gettimeofday, SYS_clock_nanosleep, SYS_nanosleep, SYS_rt_sigaction, SYS_rt_sigprocmask,
                 SYS_rt_sigreturn, SYS_sigaltstack, SYS_uname, SYS_sysinfo, SYS_times, SYS_exit, SYS_exit_group,
                 SYS_prctl, SYS_mincore,
#if defined(__x86_64__)
                 SYS_stat, SYS_lstat, SYS_readlink, SYS_access, SYS_dup2, SYS_poll, SYS_select, SYS_pipe, SYS_eventfd,
                 SYS_epoll_wait, SYS_arch_prctl, SYS_time,
#endif
         })
        filter.allow(nr);
    // Files open for reading only; Landlock says the same where the kernel has it.
    constexpr __u32 kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    filter.allowWithout(SYS_openat, 2, kWriting, EACCES);
#if defined(__x86_64__)
    filter.allowWithout(SYS_open, 1, kWriting, EACCES);
#endif
    // Threads, never a new process; clone3 is refused with ENOSYS, so the C library uses clone.
    filter.allowWith(SYS_clone, 0, CLONE_THREAD);
    filter.refuse(SYS_clone3, ENOSYS);
    // Signals and limits for the reader itself only (abort() raises SIGABRT on its own thread).
    const auto self = __u32(::getpid());
    filter.allowOnly(SYS_tgkill, 0, {self}, EPERM);
    filter.allowOnly(SYS_kill, 0, {self}, EPERM);
    filter.allowOnly(SYS_prlimit64, 0, {0, self}, EPERM);
    // A terminal only asked whether it is one: no typing into it.
    filter.allowOnly(SYS_ioctl, 1, {TCGETS, FIONREAD, FIOCLEX}, ENOTTY);
    // Everything else, sockets, exec, fork, ptrace, file changes by name, fails with EPERM.
    const bool ok = filter.install();
    *how = ok ? QStringLiteral("seccomp: the reader's system calls only") : QStringLiteral("seccomp not applied");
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
    // Last: the filter also refuses the calls that set up Landlock.
    filterSystemCalls(&how);
    applied << how;
    return applied.join(QStringLiteral("; "));
}

} // namespace velor::reader
