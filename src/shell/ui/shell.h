#pragma once

#include "backup/ui/backup_window.h"
#include "shell/single_instance.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/main_window.h"
#include "widgetkit/services.h"

#include <QObject>
#include <QPointer>

class QThread;

namespace velor::shell {

// The program's run: start-up, the main window, and the way out through the exit window and the
// backup window. Ending the program is announced with ended(); main() then leaves its event loop.
class Shell : public QObject {
    Q_OBJECT
public:
    explicit Shell(const widgetkit::Services& services, QObject* parent = nullptr);
    ~Shell() override;

    // The start-up routine. False when the program must end at once (another copy is running, or the
    // program folder is incomplete); the user has been told why.
    bool start();
    // Backs up the main file on its own: in the background at the day's first start, and at exit
    // when the settings say so. The program turns it on; tests of other windows leave it off.
    void runAutomaticBackups() { m_automaticBackups = true; }
    // Waits for an automatic backup started in the background, if any.
    void waitForAutomaticBackup();

    MainWindow* mainWindow() const { return m_main; }
    ExitWindow* exitWindow() const { return m_exit; }
    backup::BackupWindow* backupWindow() const { return m_backup; }
    bool hasEnded() const { return m_ended; }

signals:
    void ended(int exitCode);

private:
    // Loads and shows a main window: the one given (built already), or a new one.
    bool loadMainWindow(MainWindow* window = nullptr);
    void leaveMainWindow();
    void exitConfirmed(bool withBackup);
    void exitCancelled();
    void end(int exitCode);
    void startAutomaticBackup();

    widgetkit::Services m_services;
    SingleInstanceLock m_lock;
    QPointer<MainWindow> m_main;
    bool m_versionChecked = false;
    QPointer<ExitWindow> m_exit;
    QPointer<backup::BackupWindow> m_backup;
    bool m_ended = false;
    bool m_automaticBackups = false;
    QThread* m_automaticBackup = nullptr;
};

} // namespace velor::shell
