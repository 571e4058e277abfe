// The Linux hand-off of a release: a Debian package goes to apt-get through pkexec, else to the
// desktop's software installer, else to the user with the command to type. A build for another
// system replaces this file and keeps package_installer.h.
#include "update/package_installer.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace velor::update {

namespace {

constexpr int kErrorLines = 3;
constexpr qsizetype kErrorChars = 400;

// The tail of what a failed installer said, enough to name its reason without flooding a message.
QString lastLines(const QByteArray& output)
{
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(output).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines.mid(qMax(0, lines.size() - kErrorLines)).join(u'\n').right(kErrorChars);
}

} // namespace

PackageInstaller::PackageInstaller(QObject* parent) : QObject(parent) {}

PackageInstaller::~PackageInstaller()
{
    if (m_process)
        m_process->disconnect(this);
}

QString PackageInstaller::installedProgram()
{
    return QStringLiteral("/usr/bin/velor");
}

QString PackageInstaller::manualCommand(const QString& package)
{
    QString path = QFileInfo(package).absoluteFilePath();
    // Quoted only where a shell would split or expand the path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (!plain.match(path).hasMatch())
        path = u'\'' + path.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return QStringLiteral("sudo apt-get install ") + path;
}

void PackageInstaller::install(const QString& package)
{
    if (m_busy)
        return;
    m_busy = true;
    m_errorOutput.clear();
    // apt-get takes a local package only by a path, never by a bare file name.
    const QString path = QFileInfo(package).absoluteFilePath();
    // Found here and started by their full paths, so nothing else named like them runs as root.
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    if (!pkexec.isEmpty() && !aptGet.isEmpty()) {
        run(pkexec, {aptGet, QStringLiteral("install"), QStringLiteral("-y"), path}, Outcome::Installed,
            Outcome::NotInstalled);
        return;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        run(xdgOpen, {path}, Outcome::HandedToDesktop, Outcome::ManualOnly);
        return;
    }
    QTimer::singleShot(0, this, [this] { finish(Outcome::ManualOnly); });
}

void PackageInstaller::run(const QString& program, const QStringList& arguments, Outcome success, Outcome failure)
{
    // No shell between us and the installer: the path reaches it as one argument, whatever it holds.
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    // Nobody answers a prompt on standard input; a question of the package manager takes its default.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    QProcess* process = m_process;
    connect(process, &QProcess::finished, this, [this, process, success, failure](int code, QProcess::ExitStatus how) {
        const bool worked = how == QProcess::NormalExit && code == 0;
        if (!worked)
            m_errorOutput = lastLines(process->readAllStandardError());
        finish(worked ? success : failure);
    });
    connect(process, &QProcess::errorOccurred, this, [this, failure](QProcess::ProcessError error) {
        // Only a failed start goes without finished(); every other error is followed by it.
        if (error == QProcess::FailedToStart)
            finish(failure);
    });
    m_process->start();
}

void PackageInstaller::finish(Outcome outcome)
{
    if (!m_busy)
        return;
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_busy = false;
    emit finished(outcome);
}

} // namespace velor::update
