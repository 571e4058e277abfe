#pragma once

#include "report/report_page.h"
#include "scoring/scoring_session.h"
#include "storage/program_databases.h"
#include "widgetkit/services.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velor {
class Database;
}

namespace velor::scoring {

// Where a protocol is scored, step by step or with one click. The window shows the
// score sheet of the scoring session and forwards each button to one of its commands; the
// messages of the commands reach the user through the services' message interface.
// It is modeless; its opener hides itself while it is open and shows itself again on `closed`.
class ScoringWindow : public QWidget {
    Q_OBJECT
public:
    // The clinic details are read from the main window when the score sheet is printed.
    ScoringWindow(const widgetkit::Services& services, std::function<report::ClinicDetails()> clinic,
                  QWidget* parent = nullptr);
    ~ScoringWindow() override;

    // False when the main database or the norms could not be opened; the user has been told why.
    bool isReady() const { return m_session != nullptr; }

    // Who receives the profile record of "پروفايل" and of quick scoring. Without one the button
    // says the part comes in a later version.
    using ProfileOpener = std::function<void(const ProfileRecord& record, QWidget* scoringWindow)>;
    void setProfileOpener(ProfileOpener opener) { m_openProfile = std::move(opener); }

    const ScoreSheet* sheet() const { return m_session ? &m_session->sheet : nullptr; }

    // The button commands, also for tests and the keyboard.
    void quickScore();
    void selectExaminee();
    void runStage(ScoringButton button);
    void openProfile();
    void printScoreSheet();
    void saveChanges();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    QWidget* buildCommands();
    QWidget* buildScoreTable();
    QWidget* buildDemographics();
    QWidget* buildValidity();
    void buildHelp();
    void placeHelp();

    // The code typed at the prompt (Persian digits as 0-9); empty when cancelled.
    QString askCode();
    void enableOnly(std::optional<ScoringButton> last);
    void enable(std::optional<ScoringButton> button);
    void showSheet();
    void showPerson();
    void personEdited();
    void profileReady(const ProfileRecord& record, bool stored);

    // The commands' messages pass through here: before a box appears the window shows the sheet
    // as it stands, as a window whose fields are the sheet would.
    class ShowingSink : public MessageSink {
    public:
        ShowingSink(ScoringWindow& window, MessageSink& screen) : m_window(window), m_screen(screen) {}
        MessageAnswer show(const Message& message) override;

    private:
        ScoringWindow& m_window;
        MessageSink& m_screen;
    };

    widgetkit::Services m_services;
    std::unique_ptr<ShowingSink> m_sink;
    std::function<report::ClinicDetails()> m_clinic;
    ProfileOpener m_openProfile;
    ProgramDatabases m_databases; // the examinees and the norms
    std::unique_ptr<ScoringData> m_data;
    std::unique_ptr<ScoringSession> m_session;
    bool m_filling = false; // the boxes are being filled from the record, not edited

    // Buttons of the chain, by the command they run.
    std::array<QPushButton*, 11> m_chain{}; // Keying .. Profile
    QPushButton* m_quick = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_save = nullptr;

    // The score table: raw scores and the eight stages, by scale position.
    std::array<QLabel*, catalogue::kScaleCount> m_raw{};
    std::array<std::array<QLabel*, catalogue::kScaleCount>, kStageCount> m_stages{};
    QLabel* m_rawV = nullptr;
    QLabel* m_xSum = nullptr;
    QLabel* m_xF = nullptr;
    QLabel* m_xTotal = nullptr;

    // The demographic panel.
    QLineEdit* m_code = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_age = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QComboBox* m_marital = nullptr;
    QComboBox* m_gender = nullptr;
    QComboBox* m_education = nullptr;
    QComboBox* m_inpatient = nullptr;

    QFrame* m_helpPanel = nullptr;
};

} // namespace velor::scoring
