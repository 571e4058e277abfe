// What the program folder needs of Linux: where an installed program lives (the prefix's bin
// folder), the clinic's configuration in /etc, the XDG data home, and the umask and set-group-ID
// folder that keep new files private. Another platform replaces this file only.
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace velor {

ProgramFolderPlaces ProgramFolderPlaces::ofThisProgram()
{
    ProgramFolderPlaces places;
    places.executableFolder = QCoreApplication::applicationDirPath();
#ifdef VELOR_INSTALL_BINDIR
    places.installed =
        QDir::cleanPath(places.executableFolder) == QDir::cleanPath(QStringLiteral(VELOR_INSTALL_BINDIR));
#endif
#ifdef VELOR_CLINIC_CONFIG
    places.clinicConfig = QStringLiteral(VELOR_CLINIC_CONFIG);
#endif
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return places;
}

void keepNewFilesPrivate(const ProgramFolderChoice& folder)
{
    ::umask(folder.sharedWithGroup() ? 007 : 077);
}

bool makeProgramFolder(const ProgramFolderChoice& folder, QString* error)
{
    if (QFileInfo(folder.path).isDir())
        return true;
    if (QDir().mkpath(folder.path)) {
        // The group of a clinic folder is the folder's own, so every clinician's files join it.
        if (folder.sharedWithGroup())
            ::chmod(QFile::encodeName(folder.path).constData(), 02770);
        return true;
    }
    if (error)
        *error = QStringLiteral("پوشه برنامه ساخته نشد: %1").arg(QDir::toNativeSeparators(folder.path));
    return false;
}

} // namespace velor
