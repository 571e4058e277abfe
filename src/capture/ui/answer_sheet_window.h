#pragma once

#include "capture/answer_set.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velor {
class Database;
}

namespace velor::capture {

// A paper answer sheet keyed in without the mouse. The user types the examinee's code and
// Enter, then one digit per item (1 yes, 2 no, 0 unanswered); each digit moves on to the next item,
// so the whole sheet is typed in one run, and any item can be corrected by going back to it.
// Nothing is stored until the user saves, and then all 175 answers are stored together.
//
// With double keying chosen, saving the keyed sheet hides it and asks for the whole sheet again,
// blind; the items where the two keyings disagree are then listed side by side and the user keys
// the right answer for each from the paper. Only then are the answers stored, and the trail's entry
// says the sheet was double-keyed.
// The main window opens it modally:
//
//     capture::AnswerSheetWindow sheet(services, codeLabelText(), this);
//     sheet.run();
class AnswerSheetWindow : public QDialog {
    Q_OBJECT
public:
    AnswerSheetWindow(const widgetkit::Services& services, const QString& codeLabelText, QWidget* parent = nullptr);
    ~AnswerSheetWindow() override;

    // Shows the window modally. When the main database cannot be opened it says so and returns
    // QDialog::Rejected without showing anything.
    int run();
    bool isReady() const { return m_main != nullptr; }

    // The examinee whose answers are on the sheet; empty before the first selection.
    const QString& selectedCode() const { return m_selectedCode; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // True while the sheet shows answers that differ from what is stored for the examinee, and
    // while a double keying is under way.
    bool hasUnsavedAnswers() const;

    // Where a sheet stands: keyed (once, or the first of two keyings), keyed the second time, or
    // the disagreements of the two being settled.
    enum class Stage { Keying, SecondKeying, Settling };
    Stage stage() const { return m_stage; }

public slots:
    // Closing (the exit button, the window frame) first asks about unsaved answers.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    QWidget* buildSheet();
    void buildHelp();
    void placeHelp();

    void select();
    bool save();
    // The save's step for the sheet of the selected examinee: store it, or with double keying go on
    // to the second keying, then to the disagreements, then store. True once stored.
    bool advance();
    // Stores the sheet for the examinee it was selected for.
    bool storeSheet(bool doubleKeyed);
    void startSecondKeying();
    void startSettling(const QList<int>& items);
    // Back to keying one sheet (after storing, or when another examinee is selected).
    void endDoubleKeying();
    void showStage();
    // Before the sheet's answers would be dropped: true when the user saved them or let them go.
    bool mayDropAnswers();
    void showStored(int item);
    // A digit or an emptied box for item 1-175 as the user typed it.
    void typed(int item, const QString& digit, bool moveOn);
    // Whatever put text into an item box (typing, pasting, an accessibility tool): the box's text
    // is the answer, and only 0, 1, 2 or nothing may stand there.
    void boxChanged(int item, const QString& text);
    // A key in a box where a disagreement is settled.
    bool settleKey(QLineEdit* box, QKeyEvent* key);

    widgetkit::Services m_services;
    std::unique_ptr<Database> m_main; // the examinees: the server or the main file
    QString m_openError;
    QString m_selectedCode;
    // The answers as they will be stored ("2", "1" or empty), one per item; index 0 is item 1.
    AnswerSet m_stored;
    // What the database holds for the examinee, as last loaded or saved.
    AnswerSet m_saved;
    bool m_showingStored = false;
    Stage m_stage = Stage::Keying;
    AnswerSet m_firstKeying; // kept out of sight during the second keying
    // The boxes of the disagreements, in item order, each with its item as a property.
    std::vector<QLineEdit*> m_settleBoxes;

    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr; // the selected examinee's name
    QPushButton* m_selectButton = nullptr;
    QScrollArea* m_sheetArea = nullptr;
    QGroupBox* m_sheetPanel = nullptr;
    std::array<QLineEdit*, answers::kItemCount> m_itemBoxes{}; // index 0 is item 1
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QCheckBox* m_doubleKeyingBox = nullptr;
    QLabel* m_stageLabel = nullptr;
    QScrollArea* m_settleArea = nullptr;
    QPushButton* m_exitButton = nullptr;
    QFrame* m_helpPanel = nullptr;
    QGroupBox* m_helpBox = nullptr;
    QLabel* m_helpText = nullptr;
    QPushButton* m_closeHelpButton = nullptr;
};

} // namespace velor::capture
