#pragma once

#include "report/report_page.h"
#include "widgetkit/services.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace velor::report {

// The report's own window: the page as it will print, with print, save as PDF, zoom and page fit.
// The page is shown as a picture painted by the same routine that prints, so what is seen is what
// prints (Qt's print preview replays pages in a way that scrambles Persian text).
class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(const widgetkit::Services& services, ReportRecord record, QWidget* parent = nullptr);

    const ReportRecord& record() const { return m_record; }
    double zoom() const { return m_zoom; } // 1.0: the page at its real size on a 96 dpi screen

    // The window's commands, also for tests.
    void print();
    void saveAsPdf();
    void zoomIn();
    void zoomOut();
    void fitPage();
    void fitWidth();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, Page, Width };
    void setZoom(double zoom, Fit fit = Fit::None);
    void refit();
    void renderPage();

    widgetkit::Services m_services;
    ReportRecord m_record;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Page;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_page = nullptr;
    QLabel* m_zoomLabel = nullptr;
};

// Opens the preview of a filled report beside the window that asked for it; it stays open on its
// own and goes away when closed.
ReportPreviewWindow* showReport(const widgetkit::Services& services, const ReportRecord& record, QWidget* parent);

} // namespace velor::report
