#include "shell/ui/shell.h"

#include "backup/automatic_backup.h"
#include "backup/ui/backup_window.h"
#include "content/inventory_content.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/main_window.h"
#include "storage/database.h"
#include "storage/durable_file.h"

#include <QDateTime>
#include <QThread>
#include <future>
#include <memory>

namespace velor::shell {

Shell::Shell(const widgetkit::Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_lock(services.folder)
{}

Shell::~Shell()
{
    waitForAutomaticBackup();
    delete m_main;
    delete m_exit;
    delete m_backup;
}

bool Shell::start()
{
    // Taking the lock waits on the disk (the lock file is synced); the window's widgets are built
    // meanwhile, and the database driver is loaded before. Nothing of the program folder is
    // touched before the lock is known to be ours.
    std::future<bool> locked = std::async(std::launch::async, [this] {
        Database::loadDriver();
        if (!m_lock.acquire())
            return false;
        // This copy holds the folder now: what killed copies left behind is nobody's any more.
        removeLeftovers(m_services.folder);
        // The start-up check compares two stored item texts with the built-in ones: read those here.
        InventoryContent::builtInItemText(1);
        return true;
    });
    auto* window = new MainWindow(m_services);
    // One copy per program folder: a second one says so and leaves the first alone.
    if (!locked.get()) {
        delete window;
        m_services.messages->show(Message::waiting(QStringLiteral("Warnnig"), QStringLiteral("برنامه در حال اجراست"),
                                                   MessageIcon::Information));
        return false;
    }
    if (!loadMainWindow(window)) {
        m_lock.release();
        return false;
    }
    startAutomaticBackup();
    return true;
}

void Shell::startAutomaticBackup()
{
    if (!m_automaticBackups || m_automaticBackup)
        return;
    // A worker thread of its own: the copy never holds the user up, and the windows go on meanwhile.
    auto result = std::make_shared<backup::AutomaticResult>();
    const QString folder = m_services.folder;
    m_automaticBackup = QThread::create([folder, result] {
        *result = backup::runAutomaticBackup(folder, QDateTime::currentDateTime(), backup::AutomaticTrigger::Start);
    });
    connect(m_automaticBackup, &QThread::finished, this, [this, result] {
        // Said once; the day stays due, so the next start tries again.
        if (result->outcome == backup::AutomaticOutcome::Failed && !m_ended)
            m_services.messages->show(
                Message::waiting(QStringLiteral("خطا"), backup::automaticFailureText(*result), MessageIcon::Warning));
    });
    m_automaticBackup->start(QThread::LowPriority);
}

void Shell::waitForAutomaticBackup()
{
    if (!m_automaticBackup)
        return;
    m_automaticBackup->wait();
    delete m_automaticBackup;
    m_automaticBackup = nullptr;
}

bool Shell::loadMainWindow(MainWindow* window)
{
    if (!window)
        window = new MainWindow(m_services);
    QString error;
    // The newer-release check runs once per start, not with each main window a cancelled exit brings back.
    const bool checkVersion = !m_versionChecked;
    m_versionChecked = true;
    if (!window->load(&error, checkVersion)) {
        delete window;
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("برنامه نمي تواند اجرا شود:\n\n") + error, MessageIcon::Error));
        return false;
    }
    m_main = window;
    connect(window, &MainWindow::exitRequested, this, &Shell::leaveMainWindow);
    connect(window, &MainWindow::endRequested, this, [this] { end(0); });
    window->show();
    return true;
}

void Shell::leaveMainWindow()
{
    if (!m_exit) {
        m_exit = new ExitWindow;
        connect(m_exit, &ExitWindow::confirmed, this, &Shell::exitConfirmed);
        connect(m_exit, &ExitWindow::cancelled, this, &Shell::exitCancelled);
    }
    m_exit->show();
    m_exit->raise();
    m_exit->activateWindow();
    // The main window goes with all its connections; the exit window stands alone.
    if (MainWindow* window = m_main) {
        m_main = nullptr;
        window->unload();
        window->hide();
        window->deleteLater();
    }
}

void Shell::exitConfirmed(bool withBackup)
{
    if (!withBackup) {
        end(0);
        return;
    }
    m_backup = new backup::BackupWindow(m_services);
    connect(m_backup, &backup::BackupWindow::finished, this, [this] { end(0); });
    m_backup->show();
    if (m_exit)
        m_exit->hide();
}

void Shell::exitCancelled()
{
    if (ExitWindow* window = m_exit) {
        m_exit = nullptr;
        window->hide();
        window->deleteLater();
    }
    // A freshly loaded main window, as at start.
    if (!loadMainWindow())
        end(1);
}

void Shell::end(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_exit)
        m_exit->hide();
    if (m_backup)
        m_backup->hide();
    if (m_main) {
        m_main->unload();
        m_main->hide();
    }
    if (m_automaticBackups) {
        // Every window is closed now: the copy at exit, when chosen, holds nobody up.
        waitForAutomaticBackup();
        backup::runAutomaticBackup(m_services.folder, QDateTime::currentDateTime(), backup::AutomaticTrigger::Exit);
    }
    m_lock.release();
    emit ended(exitCode);
}

} // namespace velor::shell
