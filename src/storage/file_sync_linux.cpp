// fsync(2) of a file and of a folder opened with O_DIRECTORY; sync_file_range(2) and fdatasync(2)
// to start early; pread(2) and pwrite(2) for positioned reads and writes.
#include "storage/file_sync.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velor {

namespace {

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool syncFile(const QString& path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFolder(const QString& path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

void startWritingBack(int descriptor, qint64 offset, qint64 length)
{
    ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

void syncWrittenData(int descriptor)
{
    ::fdatasync(descriptor);
}

bool readAt(int descriptor, qint64 offset, char* data, qint64 length, QString* error)
{
    while (length > 0) {
        const ssize_t got = ::pread(descriptor, data, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *error = got < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("فايل پيش از آنچه بايد تمام شد");
            return false;
        }
        data += got;
        offset += got;
        length -= got;
    }
    return true;
}

bool writeAt(int descriptor, qint64 offset, const char* data, qint64 length, QString* error)
{
    while (length > 0) {
        const ssize_t put = ::pwrite(descriptor, data, size_t(length), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of nothing without an error means no room left.
            *error = QString::fromLocal8Bit(std::strerror(put < 0 ? errno : ENOSPC));
            return false;
        }
        data += put;
        offset += put;
        length -= put;
    }
    return true;
}

bool diskIsFull(const QString& path)
{
    const QFileInfo info(path);
    const QString where = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(where).constData(), &disk) != 0)
        return false;
    // root may use the blocks kept back for it; anyone else only the available ones.
    const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return blocks * disk.f_frsize < 64ULL * 1024;
}

} // namespace velor
