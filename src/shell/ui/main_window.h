#pragma once

#include "report/report_page.h"
#include "storage/settings_store.h"
#include "widgetkit/services.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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

// Frm1: the main window with its menu, the settings panels and the start-up version check. It stays
// loaded for the whole run; other windows read the clinic details, the logo and the code word from it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const widgetkit::Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load: the start-up checks and repairs, the clinic details, the show-logo flag, the
    // skin, the version check's timer and the logo. False, with a Persian description, when a
    // database file, a table or the skin list is missing; nothing is half-loaded then.
    bool load(QString* error);
    // Closes every view and database connection; the window is about to go.
    void unload();
    bool isLoaded() const { return m_main != nullptr; }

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
    QString skinNumber() const { return m_skinNumber; }

    const QTimer& versionTimer() const { return m_versionTimer; }

public slots:
    // What the version timer runs: fetches the version file and shows Frame3 when it is newer.
    void runVersionCheck();

signals:
    // The user asked to leave: Command6, Esc or the window's close button.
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
    QGroupBox* settingsMenu();
    QGroupBox* themePanel();
    QGroupBox* clinicPanel();
    QGroupBox* itemEditor();
    // The banner is painted on a thread while the window is built and loaded; it is in place
    // before the window is first shown.
    void placeBanner();
    void placePanel(QWidget* panel, int leftTwips, int topTwips, int widthTwips, int heightTwips);
    void fitPanel(QWidget* panel);
    void showPanel(QWidget* panel);
    // The banner and links show while no panel stands in their place.
    void showHomeUnlessPanels();
    QList<QWidget*> panels() const;
    QPushButton* menuButton(const char* name, const QString& caption);
    // The help button: the Persian user's guide of the program folder, in the browser.
    void openGuide();
    void showClinicTitle(const QString& clinicName);

    void showClinicDetails(const ClinicDetails& details);
    // The details as the clinic panel shows them (typed, not yet saved), or as stored while it has
    // not been opened.
    ClinicDetails shownClinicDetails() const;
    void showCodeWord(const QString& word);
    void showLogoPicture(const QPixmap& picture);
    void fillShowLogo(bool set);
    void loadLogo();
    void reapplySkin();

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

    // Settings tools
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
    void showLogoToggled(bool checked);

    widgetkit::Services m_services;
    bool m_leaving = false;

    std::unique_ptr<Database> m_main;   // item texts and the clinic details; the examinees unless on a server
    std::unique_ptr<Database> m_server; // the examinees, when server.ini names the clinic's server
    Database* examinees() const { return m_server ? m_server.get() : m_main.get(); }
    std::unique_ptr<Database> m_settings;
    std::unique_ptr<Database> m_norms;
    ClinicDetails m_clinic; // as stored
    int m_editedItem = 0;   // the item whose text the item editor shows
    QString m_skinNumber;
    QString m_contactBlock;
    QPixmap m_image1; // the stored logo as loaded
    QImage m_image2;  // the last picture chosen in this run
    QTimer m_versionTimer;
    QTimer* m_themeSettle = nullptr; // the skin number applies once typing has settled
    QString m_codeWord;              // as the clinic panel's box holds it
    QString m_codeLabel;             // ":" + code word, beside code boxes
    bool m_showLogo = false;         // Check1
    QPixmap m_shownLogo;             // Picture2
    QString m_appliedThemeText;
    update::VersionCheck* m_versionCheck = nullptr;
    QPointer<QWidget> m_progress; // the download window, while it is open

    QLabel* m_title = nullptr;
    QLabel* m_picture1 = nullptr;
    std::future<QImage> m_bannerPainting;
    QList<QWidget*> m_home;     // the banner, the invitation and the links
    bool m_menuCovered = false; // the settings menu gave its place to a tall settings panel
    QLabel* m_hint = nullptr;
    QLabel* m_txtmosh = nullptr;
    QWidget* m_menuPanel = nullptr;
    QList<QPushButton*> m_hintButtons;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command6 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    registry::RegistrationPanel* m_frame10 = nullptr;

    QGroupBox* m_frame8 = nullptr;
    QLabel* m_picture2 = nullptr;
    QCheckBox* m_check1 = nullptr;

    QGroupBox* m_frame6 = nullptr;
    QLineEdit* m_txtthema = nullptr;

    QGroupBox* m_frame9 = nullptr;
    QList<QPair<QString ClinicDetails::*, QLineEdit*>> m_clinicBoxes; // detail, box
    QLineEdit* m_text31 = nullptr;
    QLineEdit* m_text2 = nullptr;

    QGroupBox* m_frame1 = nullptr;
    QLineEdit* m_text22 = nullptr;
    QPlainTextEdit* m_text23 = nullptr;
};

} // namespace velor::shell
