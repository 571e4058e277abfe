#pragma once

#include "report/report_page.h"
#include "storage/program_databases.h"
#include "storage/settings_store.h"
#include "widgetkit/services.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace velor {
class Database;
namespace registry {
class RegistrationPanel;
}
namespace update {
class VersionCheck;
}
} // namespace velor

namespace velor::shell {

class SettingsPanels;

// The main window with its menu, the settings panels and the start-up version check. It stays
// loaded for the whole run; other windows read the clinic details, the logo and the code word from it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const widgetkit::Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load: the start-up checks and repairs, the clinic details, the show-logo flag, the
    // skin, the version check's timer and the logo. False, with a Persian description, when a
    // database file, a table or the skin list is missing; nothing is half-loaded then.
    // checkVersion: look for a newer release ten seconds later (once per start of the program).
    bool load(QString* error, bool checkVersion = true);
    // Closes every view and database connection; the window is about to go.
    void unload();
    bool isLoaded() const { return m_databases.main != nullptr; }

    // Hides every panel, enables the registration button and drops a registration row not saved.
    void panelReset();

    // What other windows read from the main window.
    QString clinicName() const;
    // Everything the printed pages take from here, read when they are printed.
    report::ClinicDetails clinicDetails() const;
    QString clinicAddress() const;
    QString contactBlock() const;
    QString codeWord() const;
    QString codeLabelText() const; // ":" + code word, beside code boxes
    QPixmap logo() const;
    bool showLogo() const;
    QString skinNumber() const;

    const QTimer& versionTimer() const { return m_versionTimer; }

public slots:
    // What the version timer runs: fetches the version file and shows the update panel when it is newer.
    void runVersionCheck();

signals:
    // The user asked to leave: the exit button, Esc or the window's close button.
    void exitRequested();
    void versionCheckFinished(bool newer);
    // The program is to end at once, without the exit window (an installer has taken over).
    void endRequested();
    void codeWordChanged(const QString& word);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void buildMenu();
    void buildLinks();
    // The panels are built when they first open: the first screen shows none of them. Every use
    // of a panel goes through its accessor.
    registry::RegistrationPanel* registrationPanel();
    QGroupBox* updatePanel();
    // The banner is painted on a thread while the window is built and loaded; it is in place
    // before the window is first shown.
    void placeBanner();
    void placePanel(QWidget* panel, const QRect& twips);
    void fitPanel(QWidget* panel);
    void showPanel(QWidget* panel);
    // The banner and links show while no panel stands in their place.
    void showHomeUnlessPanels();
    bool isAnyPanelOpen() const;
    QList<QWidget*> panels() const;
    QPushButton* menuButton(const char* name, const QString& caption);
    // The help button: the Persian user's guide of the program folder, in the browser.
    void openGuide();
    void showClinicTitle(const QString& clinicName);
    // The stored details: the title, the code word and the contact block.
    void showClinicDetails(const ClinicDetails& details);
    void showCodeWord(const QString& word);

    void notYetAvailable();
    void showHint(const QString& hint);
    void hideHint();

    // Menu
    void openRegistration();
    void registrationClosed();
    void startTest();
    void openScoring();
    void openLookup();
    void openSettingsMenu();
    void openAbout();
    void openUpdate();
    void requestExit();

    widgetkit::Services m_services;
    bool m_leaving = false;

    ProgramDatabases m_databases;
    Database* examinees() const { return m_databases.examinees(); }
    QString m_contactBlock;
    QTimer m_versionTimer;
    QString m_codeWord;  // as the clinic panel's box holds it
    QString m_codeLabel; // ":" + code word, beside code boxes
    update::VersionCheck* m_versionCheck = nullptr;
    QPointer<QWidget> m_progress; // the download window, while it is open

    SettingsPanels* m_settingsPanels = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_banner = nullptr;
    std::future<QImage> m_bannerPainting;
    QList<QWidget*> m_home;     // the banner, the invitation and the links
    bool m_menuCovered = false; // the settings menu gave its place to a tall settings panel
    QLabel* m_hint = nullptr;
    QLabel* m_contactLabel = nullptr; // the contact block, kept out of sight
    QWidget* m_menuPanel = nullptr;
    QList<QPushButton*> m_hintButtons;
    QPushButton* m_registerButton = nullptr;
    QPushButton* m_lookupButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QGroupBox* m_updatePanel = nullptr;
    QLabel* m_newerRelease = nullptr;  // names the newer release on the update panel
    bool m_updatePanelWaiting = false; // found while another panel was open
    registry::RegistrationPanel* m_registrationPanel = nullptr;
};

} // namespace velor::shell
