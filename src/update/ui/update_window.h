#pragma once

#include "widgetkit/services.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velor::update {
class VersionCheck;

// Asks the publisher's server whether a newer release exists. The main window opens it
// modally; it ends with QDialog::Accepted exactly when a newer release was found, and the main
// window then opens the download window.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit UpdateWindow(const widgetkit::Services& services, QWidget* parent = nullptr);

    bool isChecking() const;

signals:
    // The manual check has its answer (whatever it was).
    void checkFinished();

private:
    void check();
    void onChecked(bool newer);

    widgetkit::Services m_services;
    update::VersionCheck* m_versionCheck;
    QLabel* m_versionLabel;
    QPushButton* m_checkButton;
};

} // namespace velor::update
