#pragma once

#include "widgetkit/services.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace velor::backup {

// The automatic backup's settings: the off switch, a copy at exit too, the folder the copies go
// to and, for sealed copies, the file holding the passphrase (its first line). Saved into the
// workstation's settings file of the program folder. With the examinees on the server it says that
// the server's own backups keep them.
class AutomaticBackupPanel : public QGroupBox {
    Q_OBJECT
public:
    AutomaticBackupPanel(const widgetkit::Services& services, QWidget* parent);

    // Shows the settings as stored.
    void reload();

signals:
    void closeRequested();

private:
    void chooseFolder();
    void choosePassphraseFile();
    void save();

    widgetkit::Services m_services;
    QCheckBox* m_enabledBox;
    QCheckBox* m_atExitBox;
    QLineEdit* m_folderEdit;
    QLineEdit* m_passphraseFileEdit;
    QLabel* m_serverNote;
};

} // namespace velor::backup
