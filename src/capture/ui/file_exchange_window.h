#pragma once

#include "capture/answer_set.h"
#include "storage/audit_trail.h"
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

// Imports the 175 answers an examinee gave outside the program, from an examinee answer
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
    // The answers read from the last file (stored encoding); what the save button stores.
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
    AnswerWay m_importedWay = AnswerWay::AnswerFile; // how m_imported came, for the audit trail
    bool m_unsavedImport = false;

    QPushButton* m_selectButton = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_codeEdit = nullptr; // the selected code (hidden)
    QGroupBox* m_sourcePanel = nullptr;
    QRadioButton* m_answerFileChoice = nullptr;
    QRadioButton* m_workbookChoice = nullptr;
    QPushButton* m_answerFileButton = nullptr;
    QPushButton* m_workbookButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_blankWorkbookButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QLineEdit* m_downloadAddressEdit = nullptr; // where examinees get the examinee-side program
};

} // namespace velor::capture
