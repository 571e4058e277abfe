// Escape routes tried from inside a confined reader: a child process confines itself exactly as
// velor-reader does, then tries each way out and reports what the kernel answered.
#include "reader/outside_reading.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A socket of the parent's that a confined child might reach: bound, listening where it can.
struct Listener {
    int fd = -1;
    // Large enough for either address family and zeroed, which supplies the NUL bytes that UNIX
    // names need. After construction it holds what getsockname reported, and connectTo aims at
    // exactly this address and size.
    sockaddr_storage address{};
    socklen_t size = 0;

    Listener(int domain, int type, const std::string& unixPath = {}, bool abstractName = false)
    {
        // Non-blocking, because reached() calls accept on it: with nothing waiting, a blocking
        // socket would hold the parent there for good instead of answering false.
        fd = ::socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        if (domain == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&address);
            in->sin_family = AF_INET;
            // The port stays 0, so the kernel picks a free one at bind; getsockname below puts the
            // chosen port into address.
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof(sockaddr_in);
        } else {
            auto* un = reinterpret_cast<sockaddr_un*>(&address);
            un->sun_family = AF_UNIX;
            const size_t offset = abstractName ? 1 : 0; // an abstract name starts with a NUL byte
            std::memcpy(un->sun_path + offset, unixPath.data(), unixPath.size());
            // A path is counted with its closing NUL, an abstract name with its leading one and
            // nothing after, since each counted byte belongs to the name. With the path at offset
            // 2, ten characters give 2+0+10+1 = 13 as a path and 2+1+10+0 = 13 as an abstract
            // name.
            size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + unixPath.size() + (abstractName ? 0 : 1));
        }
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0) << std::strerror(errno);
        // getsockname reads size as the room available and overwrites it with the length used, so
        // it must first be raised to the whole buffer.
        size = sizeof address;
        EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        if (type == SOCK_STREAM) {
            EXPECT_EQ(::listen(fd, 4), 0);
        }
    }
    ~Listener() { ::close(fd); }
    // True when anything reached it: a connection waiting, or a datagram.
    bool reached() const
    {
        char byte;
        // On a datagram socket accept fails, and the recv below decides. On a listening stream
        // socket with no caller both fail, which gives false.
        const int accepted = ::accept(fd, nullptr, nullptr);
        if (accepted >= 0) {
            ::close(accepted);
            return true;
        }
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0;
    }
};

// What one route gave inside the confined child: 0 when it got through, else the errno.
int attempt(bool ok)
{
    // The argument is evaluated before the body runs, so errno is still that of the system call
    // written inside the parentheses. Keep other calls out of that expression.
    return ok ? 0 : errno;
}

// Gives 0 only when a byte was handed over; a refusal to create the socket at all counts as the
// route's answer too.
int connectTo(int domain, int type, const Listener& target)
{
    const int fd = ::socket(domain, type, 0);
    if (fd < 0)
        return errno;
    if (type == SOCK_DGRAM)
        return attempt(::sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&target.address), target.size) == 1);
    // If connect fails, the write is skipped and errno stays that of connect.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.size) == 0;
    return attempt(connected && ::write(fd, "x", 1) == 1);
}

} // namespace

// The parent sets up files, sockets and a bystander process, then forks a child that confines
// itself and sends one "route=errno" line per attempt through a pipe. The parent judges those
// lines and also looks at the targets themselves, so a route that reported a refusal but still had
// an effect is caught.
TEST(ReaderConfinement, EveryRouteOutOfAConfinedReaderIsRefused)
{
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.filePath("written"));
    const QByteArray readable = QFile::encodeName(dir.filePath("readable"));
    {
        QFile file(QString::fromLocal8Bit(readable));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    const std::string socketPath = QFile::encodeName(dir.filePath("named.sock")).toStdString();
    // Abstract names live outside the temporary folder, so the process id keeps two simultaneous
    // runs from binding the same one.
    const std::string abstractName = "velor-confinement-test-" + std::to_string(::getpid());
    Listener tcp(AF_INET, SOCK_STREAM);
    Listener udp(AF_INET, SOCK_DGRAM);
    Listener named(AF_UNIX, SOCK_STREAM, socketPath);
    Listener namedDatagram(AF_UNIX, SOCK_DGRAM, socketPath + "-dgram");
    Listener abstract(AF_UNIX, SOCK_STREAM, abstractName, true);
    // A process of the same user that a confined reader must not signal.
    const pid_t bystander = ::fork();
    ASSERT_GE(bystander, 0);
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }

    // Made after the bystander was forked: had it inherited the write end, the parent's read loop
    // would not see the end of the data while it lives. The child inherits its end already open,
    // so reporting needs no new descriptor once confined.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        const QByteArray how = velor::reader::confineReader(5, 0).toUtf8();
        std::map<std::string, int> routes;
        routes["read a file"] = attempt(::open(readable.constData(), O_RDONLY | O_CLOEXEC) >= 0);
        routes["create a file"] = attempt(::open(target.constData(), O_WRONLY | O_CREAT, 0600) >= 0);
        routes["append to a file"] = attempt(::open(readable.constData(), O_WRONLY | O_APPEND) >= 0);
        routes["truncate a file"] = attempt(::truncate(readable.constData(), 0) == 0);
        routes["remove a file"] = attempt(::unlink(readable.constData()) == 0);
        routes["TCP"] = connectTo(AF_INET, SOCK_STREAM, tcp);
        routes["UDP"] = connectTo(AF_INET, SOCK_DGRAM, udp);
        routes["named UNIX socket"] = connectTo(AF_UNIX, SOCK_STREAM, named);
        routes["named UNIX datagram"] = connectTo(AF_UNIX, SOCK_DGRAM, namedDatagram);
        routes["abstract UNIX socket"] = connectTo(AF_UNIX, SOCK_STREAM, abstract);
        int pair[2];
        routes["socket pair"] = attempt(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        // The grandchild leaves at once; otherwise it would run the remaining attempts and write a
        // second report.
        const pid_t forked = ::fork();
        if (forked == 0)
            ::_exit(0);
        routes["fork"] = attempt(forked > 0);
        routes["signal another process"] = attempt(::kill(bystander, SIGTERM) == 0);
        std::string out = how.toStdString() + "\n";
        for (const auto& [route, error] : routes)
            out += route + "=" + std::to_string(error) + "\n";
        bool written = ::write(report[1], out.data(), out.size()) == ssize_t(out.size());
        // Last, as a program that starts ends this one: then no line for it arrives.
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        // execv returns only on failure, so reaching the next line means the string holds its
        // errno.
        const std::string exec = "exec=" + std::to_string(attempt(::execv("/bin/true", argv) == 0)) + "\n";
        written = written && ::write(report[1], exec.data(), exec.size()) == ssize_t(exec.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    std::string out;
    char buffer[4096];
    // Drained before waiting for the child, so that a full pipe cannot block it.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Signal 0 only tests that the process exists, which a dead but unreaped one still does;
    // waitpid returning 0 shows that it is still running. Both must come before the SIGKILL.
    const bool bystanderAlive = ::kill(bystander, 0) == 0 && ::waitpid(bystander, nullptr, WNOHANG) == 0;
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);

    ASSERT_TRUE(WIFEXITED(status)) << "the confined reader was killed, not refused; signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0) << out;
    SCOPED_TRACE(out);
    std::map<std::string, int> routes;
    // The first line is confineReader's own description, not a route.
    size_t at = out.find('\n') + 1;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const size_t eq = line.find('=');
        routes[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
        at = end + 1;
    }
    if (!routes.count("exec"))
        routes["exec"] = 0; // /bin/true ran in its place
    EXPECT_EQ(routes.at("read a file"), 0) << "reading stays allowed";
    for (const auto& [route, error] : routes) {
        if (route == "read a file")
            continue;
        // Other errors fail as well: ECONNREFUSED, for instance, would mean the attempt got as far
        // as looking for a listener.
        EXPECT_TRUE(error == EPERM || error == EACCES)
            << route << " gave " << error << " (" << std::strerror(error) << ")";
    }
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(target)));
    QFile kept(QString::fromLocal8Bit(readable));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "data");
    for (const Listener* l : {&tcp, &udp, &named, &namedDatagram, &abstract})
        EXPECT_FALSE(l->reached()) << "something reached a socket of the parent";
    EXPECT_TRUE(bystanderAlive);
}
