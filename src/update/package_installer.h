#pragma once

#include <QObject>
#include <QString>

class QProcess;

namespace velor::update {

// Hands a downloaded release to the system's own installer. This header is the same on every
// system; only package_installer.cpp knows which installer a system has. Whoever calls install()
// has already checked the file's signature: this class never looks at one.
class PackageInstaller : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Installed,       // the system's installer put the new version in place
        NotInstalled,    // cancelled or failed: the running version stays as it is
        HandedToDesktop, // the desktop's software installer has the package; the user goes on there
        ManualOnly,      // nothing here installs a package: the user runs manualCommand() by hand
    };
    Q_ENUM(Outcome)

    explicit PackageInstaller(QObject* parent = nullptr);
    ~PackageInstaller() override;

    // Starts the hand-off without waiting for it; the outcome always arrives later through
    // finished(). Ignored while a hand-off is running.
    void install(const QString& package);
    bool isBusy() const { return m_busy; }
    // The last lines the installer wrote to its error output, when it failed; Latin text.
    QString errorOutput() const { return m_errorOutput; }

    // The one command that installs the package by hand.
    static QString manualCommand(const QString& package);
    // The installed program, which is started once the installer has put the new version in place.
    static QString installedProgram();

signals:
    void finished(velor::update::PackageInstaller::Outcome outcome);

private:
    void run(const QString& program, const QStringList& arguments, Outcome success, Outcome failure);
    void finish(Outcome outcome);

    QProcess* m_process = nullptr;
    bool m_busy = false;
    QString m_errorOutput;
};

} // namespace velor::update
