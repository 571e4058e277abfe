#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velor::cli {

// `backup [--seal] [--replace] [--passphrase-file F] FILE`: backs up the main file of the program
// folder to FILE while the program may be running (a consistent copy, checked before it is kept).
// `restore [--yes] [--passphrase-file F] FILE`: puts a backup back as the main file, with the backup
// window's checks, only while the program is not running in the folder.
// A passphrase comes from the file named by --passphrase-file (its first line) or is typed at the
// terminal without echo; never from the command line. Exit status: 0 done, 1 refused or failed
// (nothing changed), 2 usage.
int backupCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err);
int restoreCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                   const std::function<void(const QString&)>& err);

} // namespace velor::cli
