#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velor::testing {

// Runs velor-cli (VELOR_CLI, set by the test's CMake) on a program folder; its exit code, or -1
// when it did not end normally. Standard output and errors go together into *output.
inline int runCli(const QString& folder, const QStringList& args, QString* output = nullptr)
{
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(VELOR_CLI), QStringList{"--program-folder", folder} + args);
    cli.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(cli.readAll());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

} // namespace velor::testing
