#pragma once

#include "widgetkit/services.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velor {
class Database;
}

namespace velor::capture {

// The settings of the locked test screen: the clinician's PIN (typed twice, stored only as its
// Argon2id string) and whether the on-screen test locks the screen. Without a PIN the lock cannot
// be chosen, and the panel says why.
class TestLockPanel : public QGroupBox {
    Q_OBJECT
public:
    TestLockPanel(const widgetkit::Services& services, QWidget* parent);

    // Shows the settings as stored in `settings` (the settings database; null while the main window
    // is not loaded), which the panel then writes to.
    void reload(Database* settings);

signals:
    void closeRequested();

private:
    void savePin();
    void removePin();
    void lockToggled(bool lock);

    widgetkit::Services m_services;
    Database* m_settings = nullptr;
    QLabel* m_pinState;
    QLineEdit* m_newPinEdit;
    QLineEdit* m_repeatPinEdit;
    QPushButton* m_savePinButton;
    QPushButton* m_removePinButton;
    QCheckBox* m_lockBox;
    QLabel* m_lockNote;
};

} // namespace velor::capture
