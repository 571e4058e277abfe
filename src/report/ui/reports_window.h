#pragma once

#include "report/examinee_reports.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace velor::report {

// A day's reports at once: the examinees chosen by test date range, group or a list of codes, each
// one's report written as PDF and/or Word document into a folder, with a progress bar and a cancel
// button; examinees without final scores are skipped and listed. The main window opens it modally:
//
//     report::ReportsWindow reports(services, this);
//     reports.run();
class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReportsWindow(const widgetkit::Services& services, QWidget* parent = nullptr);
    ~ReportsWindow() override;

    // Shows the window modally. When the program folder's databases cannot be opened it says so and
    // returns QDialog::Rejected without showing anything.
    int run();

    // The start button: checks the boxes, then writes the reports, yielding to the window between
    // examinees so the progress shows and cancel can be pressed.
    void makeReports();
    // The cancel button: the run stops after the examinee being written.
    void cancel() { m_cancelRequested = true; }
    bool isRunning() const { return m_running; }
    const ReportRunOutcome& lastOutcome() const { return m_outcome; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void chooseFolder();
    void setRunning(bool running);

    widgetkit::Services m_services;
    ReportMaker m_maker;
    bool m_ready = false;
    QString m_openError;
    bool m_running = false;
    bool m_cancelRequested = false;
    ReportRunOutcome m_outcome;

    QLineEdit* m_fromDateEdit = nullptr;
    QLineEdit* m_untilDateEdit = nullptr;
    QComboBox* m_groupBox = nullptr;
    QLineEdit* m_codesEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_folderButton = nullptr;
    QCheckBox* m_pdfBox = nullptr;
    QCheckBox* m_wordBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QListWidget* m_skippedList = nullptr;
};

} // namespace velor::report
