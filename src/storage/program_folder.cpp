/*
 * Chooses the program folder by a fixed precedence, where the first source that names one wins,
 * and takes the same option out of the arguments for commands that parse their own. The chosen
 * path is made absolute before it is returned, so a later change of working directory does not
 * move it.
 */
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velor {

namespace {

const QString kOption = QStringLiteral("--program-folder");

QString clean(const QString& folder)
{
    // From /srv, "data/../x" becomes "/srv/x"; an empty name becomes the current directory.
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
        // The first match decides, even with an empty value, which leads on to the per-user
        // folder. Only the first "=" splits, so "program-folder = /srv/a=b" gives "/srv/a=b".
        if (equals > 0 && line.left(equals).trimmed() == u"program-folder")
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

ProgramFolderChoice chooseProgramFolder(const QStringList& arguments, const ProgramFolderPlaces& places)
{
    using Source = ProgramFolderChoice::Source;
    for (int i = 1; i < arguments.size(); ++i) {
        // A bare option as the last argument has no value and is passed over.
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

QStringList withoutProgramFolderOption(const QStringList& arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        if (i > 0 && arguments[i] == kOption) {
            // Skips the folder that follows the option too, or the command would take it for its
            // own argument.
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
