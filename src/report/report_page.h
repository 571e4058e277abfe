#pragma once

#include "report/paint_recording.h"

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <functional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace velor::report {

// What the one-page report shows. The caller fills it (score sheet, profile printout) and
// hands it to the painter routine; empty fields stay empty on the page.
struct ReportRecord {
    PaintRecording picture; // the captured window
    // The picture painted by a page's own painter instead of a recording, so its text stays text in
    // the PDF; `paintedSize` gives its proportions. Used when set.
    std::function<void(QPainter&, const QRectF&)> paintPicture;
    QSizeF paintedSize;
    QImage logo; // the clinic logo; null when the show-logo setting is off
    QString clinicName;
    QString testDate;
    QString code;
    QString group;
    QString name; // first name + " " + last name
    QString gender;
    QString age;
    QString marital;
    QString education;
    QString inpatient;
    QString unanswered;
    QString interpretation;
    QString address; // page footer
    QString contact; // page footer: lines ending in CR LF
    // A second sheet after the page (the retest comparison), drawn onto the rectangle that stands for
    // the A4 sheet; none when empty.
    std::function<void(QPainter&, const QRectF&)> secondPage;
};

// The clinic's part of the page, as the main window holds it.
struct ClinicDetails {
    QString name;    // the clinic-name box
    QString address; // the clinic-address box
    QString contact; // the contact block: the non-empty contact fields, each followed by CR LF
    QImage logo;
    bool showLogo = false;
};
// Puts the clinic's name, address and contact block on the page, and the logo when it is to be shown.
void fillClinic(ReportRecord& record, const ClinicDetails& clinic);

// The page is A4 portrait; its controls are placed in twips (1440 to the inch) from the page's
// top left corner.
inline constexpr double kPageWidthTwips = 11906;
inline constexpr double kPageHeightTwips = 16838;
QPageLayout reportPageLayout();

// Draws the whole page into `page`, the rectangle that stands for the A4 sheet on the painter's
// device (any device: printer, PDF writer, image). One routine for preview, print and PDF.
void paintReportPage(QPainter& painter, const QRectF& page, const ReportRecord& record);

// The page on a paged device (QPrinter, QPdfWriter), which is set to A4 portrait without margins
// first. False with a Persian reason when the device cannot be painted on.
bool printReportPage(QPagedPaintDevice& device, const ReportRecord& record, QString* error = nullptr);

// The page as a PDF document, written to `out` (a file or a buffer) or to `path`.
bool writeReportPdf(QIODevice& out, const ReportRecord& record, QString* error = nullptr);
bool writeReportPdf(const QString& path, const ReportRecord& record, QString* error = nullptr);
// Gives a PDF file another writer made of the page (a print dialog's "print to file") the same
// searchable text layer as writeReportPdf's, replacing the file whole. False with a Persian reason.
bool putLettersInPdfFile(const QString& path, QString* error = nullptr);

// The page as a picture at `dpi` (preview, tests); sheet 1 is the second page, when there is one.
QImage renderReportPage(const ReportRecord& record, double dpi, int sheet = 0);
// 1, or 2 with a second page.
inline int reportSheetCount(const ReportRecord& record)
{
    return record.secondPage ? 2 : 1;
}

// Where a control of the report page stands on the page, in twips; an empty rectangle for an unknown name.
// The footer's controls are given on the page, under the detail section.
QRectF reportControlRect(const QString& control);

} // namespace velor::report
