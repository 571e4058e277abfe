#pragma once

#include "widgetkit/services.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velor::update {
class FileDownloader;

// Downloads the newest installer into the program folder with a progress bar, checks
// its publisher's signature, starts it and asks for the program to end. The main window stays
// disabled while this window is open.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(const widgetkit::Services& services, QWidget* parent = nullptr);

    update::FileDownloader* downloader() const { return m_downloader; }
    // Where the installer is saved: the program folder and the name taken from its address.
    QString destination() const;

signals:
    // The verified installer runs; the program is to end now.
    void installerStarted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void toggleDownload();
    void onProgress(int percent);
    void onErrors(const QString& message);
    void onComplete();
    void setIdle();

    widgetkit::Services m_services;
    update::FileDownloader* m_downloader;
    QLabel* m_addressLabel;
    QLineEdit* m_addressEdit;
    QPushButton* m_downloadButton;
    QFrame* m_bar;
    QWidget* m_barFill;
    QLabel* m_percentLabel;
};

} // namespace velor::update
