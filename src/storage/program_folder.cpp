#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace velor {

namespace {

const QString kOption = QStringLiteral("--program-folder");

QString clean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

QString resolveProgramFolder(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == kOption && i + 1 < arguments.size())
            return clean(arguments[i + 1]);
        if (arguments[i].startsWith(kOption + u'='))
            return clean(arguments[i].mid(kOption.size() + 1));
    }
    const QString home = qEnvironmentVariable("VELOR_HOME");
    if (!home.isEmpty())
        return clean(home);
    return clean(QCoreApplication::applicationDirPath());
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
