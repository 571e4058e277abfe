#pragma once

#include "update/package_installer.h"
#include "widgetkit/services.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velor::update {
class FileDownloader;

// Downloads the newest release's package into the program folder with a progress bar and checks
// its publisher's signature. With the user's consent the verified package goes to the system's
// installer; once that has installed it, the new version is started and the program asked to end.
// The main window stays disabled while this window is open.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(const widgetkit::Services& services, QWidget* parent = nullptr);

    update::FileDownloader* downloader() const { return m_downloader; }
    update::PackageInstaller* installer() const { return m_installer; }
    // Where the package is saved: the program folder and the name taken from its address.
    QString destination() const;

signals:
    // The new version is installed and runs; the program is to end now.
    void installerStarted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void toggleDownload();
    void onProgress(int percent);
    void onErrors(const QString& message);
    void onComplete();
    void handOffPackage();
    void onInstallerFinished(update::PackageInstaller::Outcome outcome);
    void setInstalling(bool installing);
    void setIdle();

    widgetkit::Services m_services;
    update::FileDownloader* m_downloader;
    update::PackageInstaller* m_installer;
    QString m_package; // the verified package while the system's installer has it
    QLabel* m_addressLabel;
    QLineEdit* m_addressEdit;
    QPushButton* m_downloadButton;
    QPushButton* m_closeButton;
    QFrame* m_bar;
    QWidget* m_barFill;
    QLabel* m_percentLabel;
};

} // namespace velor::update
