#pragma once

#include <QString>
#include <QStringList>

namespace velor {

// The program folder holds the databases, skins and backups. It is the folder of the executable,
// unless `--program-folder DIR` (or `--program-folder=DIR`) or the environment variable
// VELOR_HOME says otherwise, in that order of precedence.
QString resolveProgramFolder(const QStringList& arguments);

// The arguments without the program-folder option, for commands that read their own.
QStringList withoutProgramFolderOption(const QStringList& arguments);

// A file of the program folder, given as relative path with "/" separators.
inline QString programPath(const QString& folder, const QString& relative)
{
    return folder + u'/' + relative;
}

} // namespace velor
