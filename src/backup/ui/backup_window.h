#pragma once

#include "backup/backup.h"
#include "widgetkit/services.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velor::backup {

// Backup and restore of the main database, reached on the way out of the program. Every
// way of leaving it ends the program; a refused or failed step keeps it open for another try.
class BackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(const widgetkit::Services& services, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // A copy that has run this long shows its progress bar.
    static constexpr int kProgressDelayMs = 300;

signals:
    // The window is done; the program ends.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshClock();
    void browseDestination();
    void browseBackup();
    void makeBackup();
    // A message of the window, followed by what the server's examinees need (empty on a single machine).
    QString withServerNote(const QString& text) const;
    void restore();
    // Asks twice for the passphrase of a sealed backup; false (and a message) when it is refused.
    bool askNewPassphrase(QByteArray* passphrase);
    void setBusy(bool busy);
    backup::CopyHooks copyHooks(const QString& source);
    void end();

    widgetkit::Services m_services;
    QLabel* m_dateLabel;
    QLabel* m_clockLabel;
    QLabel* m_fileDateLabel;
    QLineEdit* m_destinationEdit;
    QLineEdit* m_backupFileEdit;
    QCheckBox* m_sealBox;
    QGroupBox* m_helpPanel;
    QProgressBar* m_progress;
    QList<QWidget*> m_controls;
    QTimer m_clock;
    bool m_busy = false;
    bool m_ending = false;
};

} // namespace velor::backup
