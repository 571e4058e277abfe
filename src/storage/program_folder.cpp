#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace velor {

namespace {

const QString kOption = QStringLiteral("--program-folder");

QString clean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The value of `program-folder = DIR` in the clinic's configuration; empty when there is none. Lines
// starting with # are comments.
QString clinicFolder(const QString& config)
{
    QFile file(config);
    if (config.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == u"program-folder")
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

ProgramFolderPlaces ProgramFolderPlaces::ofThisProgram()
{
    ProgramFolderPlaces places;
    places.executableFolder = QCoreApplication::applicationDirPath();
#ifdef VELOR_INSTALL_BINDIR
    places.installed = clean(places.executableFolder) == clean(QStringLiteral(VELOR_INSTALL_BINDIR));
#endif
#ifdef VELOR_CLINIC_CONFIG
    places.clinicConfig = QStringLiteral(VELOR_CLINIC_CONFIG);
#endif
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return places;
}

ProgramFolderChoice chooseProgramFolder(const QStringList& arguments, const ProgramFolderPlaces& places)
{
    using Source = ProgramFolderChoice::Source;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == kOption && i + 1 < arguments.size())
            return {clean(arguments[i + 1]), Source::Option};
        if (arguments[i].startsWith(kOption + u'='))
            return {clean(arguments[i].mid(kOption.size() + 1)), Source::Option};
    }
    const QString home = qEnvironmentVariable("VELOR_HOME");
    if (!home.isEmpty())
        return {clean(home), Source::Environment};
    if (!places.installed)
        return {clean(places.executableFolder), Source::ExecutableFolder};
    const QString clinic = clinicFolder(places.clinicConfig);
    if (!clinic.isEmpty())
        return {clean(clinic), Source::Clinic};
    return {clean(places.dataHome + QStringLiteral("/velor")), Source::PerUser};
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

QStringList withoutProgramFolderOption(const QStringList& arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        if (i > 0 && arguments[i] == kOption) {
            ++i;
            continue;
        }
        if (i > 0 && arguments[i].startsWith(kOption + u'='))
            continue;
        rest << arguments[i];
    }
    return rest;
}

} // namespace velor
