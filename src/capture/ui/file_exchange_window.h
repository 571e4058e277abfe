#pragma once

#include "capture/answer_set.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velor {
class Database;
}

namespace velor::capture {

// FrmFaile: imports the 175 answers an examinee gave outside the program, from an examinee answer
// file ("*.VELOR") or from an answer workbook, and stores them for a registered examinee. The user
// selects the examinee, chooses the kind of file, loads it and saves. The main window opens it
// modally:
//
//     capture::FileExchangeWindow files(services, this);
//     files.run();
class FileExchangeWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileExchangeWindow(const widgetkit::Services& services, QWidget* parent = nullptr);
    ~FileExchangeWindow() override;

    // Shows the window modally. When the main database cannot be opened it says so and returns
    // QDialog::Rejected without showing anything.
    int run();
    bool isReady() const { return m_main != nullptr; }

    // The examinee the answers will be stored for; empty before the first selection.
    const QString& selectedCode() const { return m_selectedCode; }
    // The answers read from the last file (stored encoding); what Save_Btn stores.
    const AnswerSet& importedAnswers() const { return m_imported; }
    // True between a successful import and its save.
    bool hasUnsavedImport() const { return m_unsavedImport; }

public slots:
    // Closing (the exit button, the window frame) first asks about answers imported and not saved.
    void reject() override;

private:
    void buildWindow();
    void select();
    void chooseAnswerFile();
    void chooseWorkbook();
    void importAnswerFile();
    void importWorkbook();
    bool save();
    // Before imported answers would be dropped: true when the user saved them or let them go.
    bool mayDropImport();
    void downloadBlankWorkbook();

    widgetkit::Services m_services;
    std::unique_ptr<Database> m_main; // the examinees: the server or the main file
    QString m_openError;
    QString m_selectedCode;
    AnswerSet m_imported;
    bool m_unsavedImport = false;

    QPushButton* m_printBtn = nullptr;
    QLabel* m_skinLblName = nullptr;
    QLineEdit* m_text16 = nullptr; // the selected code (hidden)
    QGroupBox* m_frame2 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QPushButton* m_sendBtn = nullptr;
    QPushButton* m_sendBtnExcel = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_downBtnExcel = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QLineEdit* m_text3 = nullptr; // where examinees get the examinee-side program
};

} // namespace velor::capture
