/*
 * Puts files in place so that a crash leaves either the old content or the new. A finished file is
 * synced, renamed over its target, and then its folder is synced; content still to be produced
 * goes into a save file that takes the target's name only on commit. The temporary names are built
 * here as well, next to the start-up clean-up that has to match them.
 */
#include "storage/durable_file.h"

#include "storage/file_sync.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velor {

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    // The data must reach the disk before the name changes, or a crash could leave the target's
    // name on an empty or partial file.
    if (!syncFile(from)) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The rename itself lives in the folder: without this a crash can bring the old name back.
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool writeWhole(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& write, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("پرونده %1 براي نوشتن باز نشد: %2").arg(path, file.errorString());
        return false;
    }
    QString why;
    // Text that `write` puts in `why` is passed on unchanged unless the disk is full, so it must
    // already be a message fit for the user.
    if (!write(file, &why)) {
        file.cancelWriting();
        // A full disk is said as such: the writer's own reason is then only "Unknown error".
        if (error)
            *error = why.isEmpty() || diskIsFull(path)
                         ? writeFailureText(path, why.isEmpty() ? file.errorString() : why)
                         : why;
        return false;
    }
    // The save file syncs the new file before its rename; the rename itself lives in the folder.
    if (!file.commit()) {
        if (error)
            *error = writeFailureText(path, file.errorString());
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString writeFailureText(const QString& path, const QString& deviceReason)
{
    if (diskIsFull(path) || deviceReason == QString::fromLocal8Bit(std::strerror(ENOSPC)))
        return QStringLiteral("ديسک پر است و فايل %1 نوشته نشد. فضايي آزاد کنيد و دوباره امتحان کنيد.")
            .arg(QDir::toNativeSeparators(path));
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("فايل %1 نوشته نشد: %2").arg(QDir::toNativeSeparators(path), deviceReason);
}

QString answerFileCopyTemplate(const QString& programFolder)
{
    return programPath(programFolder,
                       QStringLiteral(".") + schema::fileName(DbFile::Staging) + QStringLiteral("-XXXXXX"));
}

QString restoreStagingPath(const QString& programFolder)
{
    return programPath(programFolder, schema::fileName(DbFile::Main) + QStringLiteral(".restoring"));
}

void removeLeftovers(const QString& programFolder)
{
    const QDir folder(programFolder);
    // Each ? stands for one character of the template's XXXXXX: ".Logo.skn-a1B2c3" matches, but
    // its "-journal" needs the separate pattern below.
    const QString copies = QStringLiteral(".") + schema::fileName(DbFile::Staging) + QStringLiteral("-??????");
    const QString restoring = QFileInfo(restoreStagingPath(programFolder)).fileName();
    // The copies' names begin with a dot, so without QDir::Hidden they would not be listed.
    const QStringList names =
        folder.entryList({copies, copies + QStringLiteral("-journal"), restoring,
                          restoring + QStringLiteral("-journal"), restoring + QStringLiteral(".unsealed")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        QFile::remove(folder.filePath(name));
}

} // namespace velor
