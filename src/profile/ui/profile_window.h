#pragma once

#include "interpretation/systemic.h"
#include "profile/profile_sources.h"
#include "report/profile_page.h"
#include "report/report_page.h"
#include "widgetkit/services.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace velor::profile {

class ComparisonWindow;
class InterpretationPanel;

// The profile of one scored examinee on one page, drawn to fit the screen, with the commands
// of its bottom bar. Opened by the scoring window, which it shows again when it closes.
class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    // The clinic's details (name, address, contact block, logo and the show-logo setting) are read
    // from the main window, which stays loaded for the whole run, whenever they are needed.
    ProfileWindow(const widgetkit::Services& services, std::function<report::ClinicDetails()> clinic,
                  QWidget* parent = nullptr);
    ~ProfileWindow() override;

    // The opener's step: the values of the scored protocol; then the window shows and activates.
    void open(const ProfileRecord& record, QWidget* opener = nullptr);

    report::ProfilePage& page() { return m_page; }
    const report::ProfilePage& page() const { return m_page; }
    InterpretationPanel* interpretationPanel() const { return m_interpretationPanel; }
    // The saved interpretation as of the last activation or save.
    QString savedInterpretation() const { return m_savedInterpretation; }

    // Where the Word document goes; the program folder's setting unless set here.
    void setWordDocumentPath(const QString& path) { m_wordPath = path; }
    QString wordDocumentPath() const { return m_wordPath; }
    // The capture delay before printing and exporting (500 ms).
    static constexpr int kCaptureDelayMs = 500;
    const QTimer& printTimer() const { return m_printTimer; }
    const QTimer& wordTimer() const { return m_wordTimer; }
    // The report window the last print opened (it stays open on its own).
    QWidget* reportWindow() const { return m_report; }
    // The last capture of the page in its print look, at the resolution its place in the Word
    // document prints at (Word export).
    const QImage& lastCapture() const { return m_capture; }

    // The activation steps: reconnect, read the saved text, draw the bars, the logo, the codes.
    void activate();
    void setLanguage(report::Language language);
    void showInterpretationPanel();
    // The print button: print look now, capture and report after the delay.
    void print();
    // The Word button: print look now, capture and document after the delay.
    void exportToWord();
    void restoreScreenLook();

    // The comparison button: the comparison window, with the codes of the same person's other testings.
    void openComparison();
    // Compares the profile with an earlier testing (its stored final scores): the chart shows both,
    // the window's table lists them, printing and the Word export add the comparison page. False, with
    // a Persian message, when the code has no final scores.
    bool compareWith(const QString& earlierCode);
    // Back to the single profile.
    void clearComparison();
    ComparisonWindow* comparisonWindow() const { return m_comparisonWindow; }

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeChildren();
    void setPrintLook();
    void printTick();
    void wordTick();
    QImage capturePage() const;
    InterpretationInput interpretationInput() const;

    widgetkit::Services m_services;
    std::function<report::ClinicDetails()> m_clinic;
    ProfileSources m_sources;
    report::ProfilePage m_page;
    QPointer<QWidget> m_opener;
    QString m_savedInterpretation;
    QString m_wordHeaderLine;
    QString m_wordPath;
    QImage m_capture;
    QPointer<QWidget> m_report; // the last report window, open on its own
    QTimer m_printTimer;
    QTimer m_wordTimer;
    QList<QPushButton*> m_barButtons; // left to right as on the bottom bar
    InterpretationPanel* m_interpretationPanel = nullptr;
    ComparisonWindow* m_comparisonWindow = nullptr;
};

} // namespace velor::profile
