#pragma once

#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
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
// stopped at any point resumes with every earlier answer kept. The main window has made sure both
// rows exist, then:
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

    // Closes the window; its connection to the main database goes with it.
    void done(int result) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    bool openExaminee();
    void closeDatabase();
    void fillParticulars();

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

    // Start page
    QWidget* m_startPage = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_instructions = nullptr;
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
