#pragma once

#include "capture/answer_set.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <array>
#include <memory>

class QFrame;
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
    // True while the sheet shows answers that differ from what is stored for the examinee.
    bool hasUnsavedAnswers() const;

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
    // Stores the sheet for the examinee it was selected for.
    bool storeSheet();
    // Before the sheet's answers would be dropped: true when the user saved them or let them go.
    bool mayDropAnswers();
    void showStored(int item);
    // A digit or an emptied box for item 1-175 as the user typed it.
    void typed(int item, const QString& digit, bool moveOn);
    // Whatever put text into an item box (typing, pasting, an accessibility tool): the box's text
    // is the answer, and only 0, 1, 2 or nothing may stand there.
    void boxChanged(int item, const QString& text);

    widgetkit::Services m_services;
    std::unique_ptr<Database> m_main; // the examinees: the server or the main file
    QString m_openError;
    QString m_selectedCode;
    // The answers as they will be stored ("2", "1" or empty), one per item; index 0 is item 1.
    AnswerSet m_stored;
    // What the database holds for the examinee, as last loaded or saved.
    AnswerSet m_saved;
    bool m_showingStored = false;

    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr; // the selected examinee's name
    QPushButton* m_selectButton = nullptr;
    QScrollArea* m_sheetArea = nullptr;
    QGroupBox* m_sheetPanel = nullptr;
    std::array<QLineEdit*, answers::kItemCount> m_itemBoxes{}; // index 0 is item 1
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QFrame* m_helpPanel = nullptr;
    QGroupBox* m_helpBox = nullptr;
    QLabel* m_helpText = nullptr;
    QPushButton* m_closeHelpButton = nullptr;
};

} // namespace velor::capture
