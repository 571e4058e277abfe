#pragma once

#include "storage/settings_store.h"
#include "widgetkit/services.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QRect>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace velor {
class Database;
}
namespace velor::backup {
class AutomaticBackupPanel;
}
namespace velor::capture {
class TestLockPanel;
}

namespace velor::shell {

// The settings menu and the panels it opens: the skin, the clinic details with the code word, the
// item texts, the logo, the show-logo flag and where the Word document goes. The panels are children
// of the main window, which places, shows and closes them; the clinic details reach it through the
// signals.
class SettingsPanels : public QObject {
    Q_OBJECT
public:
    // What the panels ask of the main window.
    struct Layout {
        // A panel just built, with its place as drawn, in twips.
        std::function<void(QWidget* panel, const QRect& twips)> place;
        std::function<void(QWidget* panel)> show;
        // Closes every panel, the registration panel too.
        std::function<void()> closeAll;
    };

    SettingsPanels(const widgetkit::Services& services, QWidget* window, Layout layout);

    // The databases the panels write to: the main file (item texts), the settings file (clinic
    // details) and the norms file (show-logo flag). Null while the window is not loaded.
    void useDatabases(Database* main, Database* settings, Database* norms);

    // The skin the window starts with, applied to it.
    void startSkin(const QString& number);
    QString skinNumber() const { return m_skinNumber; }

    // The details as stored: into the clinic panel's boxes, and announced with clinicDetailsShown.
    void showClinicDetails(const ClinicDetails& details);
    // The details as the clinic panel shows them (typed, not yet saved), or as stored while it has
    // not been opened.
    ClinicDetails shownClinicDetails() const;
    void fillShowLogo(bool set);
    bool showLogo() const { return m_showLogo; }
    // The stored logo, read afresh from the program folder; a missing or unreadable one is empty.
    void loadLogo();
    QPixmap logo() const { return m_shownLogo; }

    // Closes the other panels and opens the settings menu.
    void openMenu();
    // The settings menu, built when it first opens.
    QGroupBox* menu();
    // The panels as built so far (null until each first opens), for the main window's layout: the
    // item editor, the theme panel, the settings menu and the clinic panel.
    QList<QWidget*> builtPanels() const;
    QGroupBox* builtMenu() const { return m_menu; }
    // A panel too tall to open below the menu takes its place; the menu comes back when the clinic
    // panel or the item editor closes.
    bool bringsMenuBack(const QObject* panel) const;

signals:
    void clinicDetailsShown(const ClinicDetails& details);
    // Typed into the clinic panel: shown at once, before any save.
    void clinicNameTyped(const QString& name);
    void codeWordTyped(const QString& word);

private:
    // The panels are built when they first open.
    QGroupBox* themePanel();
    QGroupBox* clinicPanel();
    QGroupBox* itemEditor();

    void applySkin(const QString& number);
    void reapplySkin();
    void showLogoPicture(const QPixmap& picture);

    void openThemePanel();
    void themeTextChanged(const QString& text);
    void stepTheme(int delta);
    void openClinicPanel();
    void saveClinicDetails();
    void cancelClinicDetails();
    void openItemEditor();
    void itemNumberChanged(const QString& text);
    void stepItem(int delta);
    void saveItemText();
    void closeItemEditor();
    void chooseLogo();
    void chooseWordDocumentPath();
    void openAutomaticBackupPanel();
    void openTestLockPanel();
    void showLogoToggled(bool checked);

    widgetkit::Services m_services;
    QWidget* m_window;
    Layout m_layout;

    Database* m_main = nullptr;
    Database* m_settings = nullptr;
    Database* m_norms = nullptr;

    QString m_skinNumber;
    ClinicDetails m_clinic; // as stored
    int m_editedItem = 0;   // the item whose text the item editor shows
    QPixmap m_storedLogo;   // as loaded
    QImage m_chosenPicture; // the last picture chosen in this run
    QPixmap m_shownLogo;
    bool m_showLogo = false;
    QTimer* m_themeSettle = nullptr; // the skin number applies once typing has settled
    QString m_appliedThemeText;

    QGroupBox* m_menu = nullptr;
    QLabel* m_logoPicture = nullptr;
    QCheckBox* m_showLogoBox = nullptr;

    QGroupBox* m_themePanel = nullptr;
    QLineEdit* m_skinNumberBox = nullptr;

    QGroupBox* m_clinicPanel = nullptr;
    QList<QPair<QString ClinicDetails::*, QLineEdit*>> m_clinicBoxes; // detail, box
    QLineEdit* m_clinicNameBox = nullptr;

    QGroupBox* m_itemEditor = nullptr;
    backup::AutomaticBackupPanel* m_automaticBackupPanel = nullptr;
    capture::TestLockPanel* m_testLockPanel = nullptr;
    QLineEdit* m_itemNumberBox = nullptr;
    QPlainTextEdit* m_itemTextEdit = nullptr;
};

} // namespace velor::shell
