/*
 * Sorts paths by the mode bits of their metadata and opens only regular files. The open goes
 * through a raw descriptor, whose kind is tested again before the QFile receives it, so the test
 * and the later reads concern the same file.
 */
#include "storage/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velor {

namespace {

QString kindReason(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISFIFO(mode))
        return QStringLiteral("فايل معمولي نيست، لوله (FIFO) است");
    if (S_ISDIR(mode))
        return QStringLiteral("فايل نيست، پوشه است");
    if (S_ISSOCK(mode))
        return QStringLiteral("فايل معمولي نيست، سوکت است");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("فايل معمولي نيست، دستگاه است");
    return QStringLiteral("فايل معمولي نيست");
}

QString systemReason(int error)
{
    // ENOTDIR means a parent in the path is a file, which to the user is also "not found".
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("پيدا نشد");
    return QStringLiteral("باز نمي شود (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString notRegularFileReason(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return systemReason(path.isEmpty() ? ENOENT : errno);
    return kindReason(status.st_mode);
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* reason)
{
    QString why = notRegularFileReason(file.fileName());
    if (why.isEmpty()) {
        // Non-blocking, so a FIFO put in the file's place after the check cannot hold the open.
        const int fd =
            ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0) {
            // A wrong kind leaves its phrase in why; a failing fstat or fcntl leaves why empty,
            // and errno then supplies the reason. The fcntl removes O_NONBLOCK again, which was
            // wanted for the open alone.
            why = systemReason(errno);
        } else if (::fstat(fd, &status) != 0 || !(why = kindReason(status.st_mode)).isEmpty() ||
                   ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            if (why.isEmpty())
                why = systemReason(errno);
            ::close(fd);
        } else if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            why = file.errorString();
            ::close(fd);
        }
    }
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why;
    return false;
}

} // namespace velor
