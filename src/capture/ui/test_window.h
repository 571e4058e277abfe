#pragma once

#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QFrame;
class QTimer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velor {
class Database;
} // namespace velor

namespace velor::capture {

// The examinee answers the 175 items on screen, one at a time. Every answer is stored in
// the examinee's Answer row (items 1-100) or B2 row (101-175) as the examinee moves on, so a test
// stopped at any point resumes with every earlier answer kept. When the settings lock the test
// screen, the window fills the screen with the items and the answer keys only (no particulars, no
// name in the title), stores each choice as soon as it is made, and is left only with the
// clinician's PIN: its frame's close button, Esc and Alt+F4 stay in it, and it takes the focus back
// when another window takes it. The main window has made sure both rows exist, then:
//
//     capture::TestWindow test(services, code, codeLabelText(), this);
//     test.run();
//     test.resetToStartPage(); // when the same window is shown again later
class TestWindow : public QDialog {
    Q_OBJECT
public:
    TestWindow(const widgetkit::Services& services, const QString& code, const QString& codeLabelText,
               QWidget* parent = nullptr);
    ~TestWindow() override;

    // Shows the window modally on its start page. When the examinee cannot be read it says so and
    // returns QDialog::Rejected without showing anything.
    int run();
    // Back to the start page: title, instructions and the start button; item number 0.
    void resetToStartPage();
    // Another examinee for the next run() (the window reads the rows again when it is shown).
    void setCode(const QString& code) { m_code = code; }

    const QString& code() const { return m_code; }
    // Items whose answer is "2" or "1" (or any other stored text) as the window holds them.
    int answeredCount() const;
    // True while the screen is locked for the examinee (from run() until the clinician's PIN).
    bool isLocked() const { return m_locked; }

    // Closes the window; its connection to the main database goes with it.
    void done(int result) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    bool openExaminee();
    void closeDatabase();
    void fillParticulars();
    // The locked look (full screen, on top, no particulars) or the usual one.
    void showLocked(bool locked);
    void buildPinPanel();
    void askForPin();
    void closePinPanel();
    void tryPin();
    // Brings the locked window back in front when another one took the focus.
    void takeFocusBack();

    void start();
    void itemNumberChanged(const QString& text);
    // Keys in the item-number box: digits edit the number, Enter goes back to the answers.
    bool itemNumberKey(QKeyEvent* key);
    // The answer keys' place: the choice made, or yes when none is.
    void focusAnswers();
    void showItem(int item);
    void setOptions(const QString& answer);
    void choose(const QString& answer);
    void next();
    void back();
    void saveAndExit();
    bool finish();
    int itemNumber() const;
    void setItemNumber(long long number);
    void updateCount();

    // Writes the item being left (1-175) and every choice not yet stored; false, after telling the
    // user, when an answer could not be stored (it stays on screen and in the window).
    bool storeAnswers(int leaving);
    bool storePending(QString* error);

    widgetkit::Services m_services;
    QString m_code;
    QString m_codeLabelText;
    ProgramDatabases m_databases; // item texts from the main file; the examinee where the examinees are
    Database* examinee() const { return m_databases.examinees(); }
    ExamineeRecord m_record; // as read when the window was shown
    AnswerSet m_answers;
    std::array<bool, answers::kItemCount> m_pending{};
    int m_shownItem = 0; // the item on screen; item number 0 keeps the one shown before
    bool m_answering = false;
    bool m_locked = false;
    bool m_leaving = false; // the clinician's PIN was right: the window may close
    int m_wrongPins = 0;    // wrong PINs in a row

    // The clinician's way out of the locked screen.
    QFrame* m_pinPanel = nullptr;
    QLabel* m_pinPrompt = nullptr;
    QLineEdit* m_pinEdit = nullptr;
    QLabel* m_pinMessage = nullptr;
    QPushButton* m_pinLeaveButton = nullptr;
    QPushButton* m_pinBackButton = nullptr;
    QTimer* m_pinWait = nullptr;

    // Start page
    QWidget* m_startPage = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_instructions = nullptr;
    QString m_instructionsText; // as the inventory's texts give them; the locked screen mends one paragraph
    QPushButton* m_startButton = nullptr;

    // Item page
    QWidget* m_itemPage = nullptr;
    QGroupBox* m_particularsPanel = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    // The particulars' boxes (QLineEdit or QComboBox) and the examinee's field each one shows.
    struct ParticularBox {
        QWidget* box;
        QString Demographics::*field;
    };
    std::vector<ParticularBox> m_particularBoxes;
    QLabel* m_itemText = nullptr;
    QGroupBox* m_answerPanel = nullptr; // its caption is the item's number
    QRadioButton* m_yesButton = nullptr;
    QRadioButton* m_noButton = nullptr;
    QButtonGroup* m_answerChoices = nullptr;
    QLineEdit* m_currentAnswerEdit = nullptr; // hidden
    QLineEdit* m_itemNumberEdit = nullptr;
    QLabel* m_answered = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_saveAndExitButton = nullptr;
};

} // namespace velor::capture
