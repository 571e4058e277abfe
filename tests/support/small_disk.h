#pragma once

// Runs velor-cli with a small file system of its own: a tmpfs mounted in a private mount namespace
// (a user namespace of its own for an ordinary account), gone when the command ends. What `setup`
// (shell commands, the mount point in "$0") does runs first, inside the namespace.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace velor::testing {

struct SmallDiskRun {
    bool mounted = false; // false: this machine gives no private tmpfs, and the test is skipped
    int exitCode = -1;
    QString out;
    QString err;
};

inline SmallDiskRun runOnSmallDisk(const QString& mountPoint, const QString& size, const QString& setup,
                                   const QStringList& command)
{
    QProcess process;
    const QStringList asMounter = ::geteuid() == 0 ? QStringList() : QStringList{"-r"};
    process.start("unshare",
                  asMounter +
                      QStringList{"-m", "--propagation", "private", "sh", "-c",
                                  "mount -t tmpfs -o size=" + size + " tmpfs \"$0\" || exit 99; " + setup + "\n\"$@\"",
                                  mountPoint} +
                      command);
    SmallDiskRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.mounted = process.error() != QProcess::FailedToStart && run.exitCode != 99;
    return run;
}

} // namespace velor::testing
