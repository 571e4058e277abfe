/*
 * Shows a report on screen and sends the same record to a printer or a PDF file, so the preview
 * and the output come from the same painting code. The constructor builds the button bar and the
 * scroll area. Showing, resizing and the fit buttons then go through refit, and both refit and the
 * zoom buttons go through setZoom, which redraws with renderPage. The zoom and the fit mode are
 * the shared state: while a fit mode is on, the window's size decides the zoom. Printing and
 * saving ignore the zoom and paint the record afresh.
 */
#include "report/ui/report_preview.h"

#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace velor::report {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "DR2";
constexpr char kPrintButton[] = "cmdPrint";
constexpr char kPdfButton[] = "cmdPdf";
constexpr char kZoomInButton[] = "cmdZoomIn";
constexpr char kZoomOutButton[] = "cmdZoomOut";
constexpr char kFitPageButton[] = "cmdFitPage";
constexpr char kFitWidthButton[] = "cmdFitWidth";
constexpr char kCloseButton[] = "cmdClose";
constexpr char kZoomLabel[] = "lblZoom";
constexpr char kPageArea[] = "pageArea";
constexpr char kPageImage[] = "pageImage";
} // namespace names

// At zoom 1 the A4 page is 11906 / 1440 * 96, about 794, by 1123 logical pixels.
constexpr double kScreenDpi = 96.0;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.25;

// Code 12 gives VELOR-12.pdf and an empty code plain VELOR.pdf. Both the proposed file name and
// the print job's name come from here.
QString pdfName(const ReportRecord& record)
{
    return record.code.isEmpty() ? QStringLiteral("VELOR.pdf") : QStringLiteral("VELOR-%1.pdf").arg(record.code);
}

} // namespace

ReportPreviewWindow::ReportPreviewWindow(const widgetkit::Services& services, ReportRecord record, QWidget* parent)
    : QDialog(parent), m_services(services), m_record(std::move(record))
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("گزارش"),
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    auto* print = widgetkit::namedButton(names::kPrintButton, QStringLiteral("چاپ"), this, QSize(90, 30));
    auto* pdf = widgetkit::namedButton(names::kPdfButton, QStringLiteral("ذخيره به صورت PDF"), this, QSize(90, 30));
    auto* in = widgetkit::namedButton(names::kZoomInButton, QStringLiteral("بزرگ نمايي"), this, QSize(80, 30));
    auto* out = widgetkit::namedButton(names::kZoomOutButton, QStringLiteral("کوچک نمايي"), this, QSize(80, 30));
    auto* page = widgetkit::namedButton(names::kFitPageButton, QStringLiteral("تمام صفحه"), this, QSize(80, 30));
    auto* width = widgetkit::namedButton(names::kFitWidthButton, QStringLiteral("عرض صفحه"), this, QSize(80, 30));
    auto* close = widgetkit::namedButton(names::kCloseButton, QStringLiteral("بستن"), this, QSize(80, 30));
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QLatin1String(names::kZoomLabel));
    // Wide enough for three digits, since the zoom runs from 25 % to 400 %; the buttons beside the
    // label then do not shift as the number changes.
    m_zoomLabel->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("000 %")) + 8);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(pdf)})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : {static_cast<QWidget*>(in), static_cast<QWidget*>(out), static_cast<QWidget*>(m_zoomLabel),
                       static_cast<QWidget*>(page), static_cast<QWidget*>(width)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QLatin1String(names::kPageArea));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_page = new QLabel(m_scroll);
    m_page->setObjectName(QLatin1String(names::kPageImage));
    m_page->setAccessibleName(QStringLiteral("صفحه گزارش"));
    // The scroll area takes ownership of the label but, not being set resizable, leaves its size
    // alone, so renderPage must resize the label with each new picture.
    m_scroll->setWidget(m_page);
    layout->addWidget(m_scroll, 1);

    widgetkit::describeControls(this,
                                {
                                    {names::kPrintButton, QStringLiteral("گزارش را با چاپگر چاپ مي كند")},
                                    {names::kPdfButton, QStringLiteral("گزارش را در يك فايل PDF ذخيره مي كند")},
                                    {names::kZoomInButton, QStringLiteral("صفحه را بزرگ تر نشان مي دهد")},
                                    {names::kZoomOutButton, QStringLiteral("صفحه را كوچك تر نشان مي دهد")},
                                    {names::kFitPageButton, QStringLiteral("همه صفحه را يكجا در پنجره نشان مي دهد")},
                                    {names::kFitWidthButton, QStringLiteral("صفحه را به پهناي پنجره نشان مي دهد")},
                                    {names::kCloseButton, QStringLiteral("پيش نمايش گزارش را مي بندد")},
                                    {names::kPageImage, QStringLiteral("تصوير صفحه گزارش، همان گونه كه چاپ مي شود")},
                                });

    connect(print, &QPushButton::clicked, this, &ReportPreviewWindow::print);
    connect(pdf, &QPushButton::clicked, this, &ReportPreviewWindow::saveAsPdf);
    connect(in, &QPushButton::clicked, this, &ReportPreviewWindow::zoomIn);
    connect(out, &QPushButton::clicked, this, &ReportPreviewWindow::zoomOut);
    connect(page, &QPushButton::clicked, this, &ReportPreviewWindow::fitPage);
    connect(width, &QPushButton::clicked, this, &ReportPreviewWindow::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    if (!m_services.folder.isEmpty())
        widgetkit::applyCurrentSkin(this, m_services.folder);
    // A whole page readable at once where the screen allows it.
    QSize size(900, 1000);
    // Leaves room for the window frame: 1366 by 728 available pixels allow 1326 by 668, so the
    // window opens at 900 by 668.
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
    // A first picture at the initial zoom; showEvent refits it once the layout has given the
    // viewport its real size.
    renderPage();
}

void ReportPreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refit();
}

void ReportPreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    refit();
}

// Derives the zoom from the viewport, less 16 pixels each way so the page stays clear of the
// edges. A room of 860 by 900 gives 860 / 794 = 1.08 for the width and 900 / 1123 = 0.80 for the
// height; the page fit takes the smaller, 0.80. The height is that of one sheet, so a second sheet
// is reached by scrolling.
void ReportPreviewWindow::refit()
{
    if (m_fit == Fit::None)
        return;
    const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
    const double pageWidth = kPageWidthTwips / 1440.0 * kScreenDpi;
    const double pageHeight = kPageHeightTwips / 1440.0 * kScreenDpi;
    double zoom = room.width() / pageWidth;
    if (m_fit == Fit::Page)
        zoom = std::min(zoom, room.height() / pageHeight);
    setZoom(zoom, m_fit);
}

void ReportPreviewWindow::setZoom(double zoom, Fit fit)
{
    // A step in from 3.6 would give 4.5 and stops at 4.0, so the next step out lands on 3.2, not
    // back on 3.6.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Recorded before the early return: a fit mode chosen when the zoom already matches must still
    // hold at the next resize.
    m_fit = fit;
    // Spares a full repaint when a resize leaves the zoom as it was, such as widening the window
    // while the height limits the page fit. A label without a picture is drawn regardless.
    if (std::abs(zoom - m_zoom) < 0.001 && !m_page->pixmap().isNull())
        return;
    m_zoom = zoom;
    renderPage();
}

void ReportPreviewWindow::renderPage()
{
    // Painted at the screen's own pixel density, so the page is as sharp as the screen allows.
    const double ratio = devicePixelRatioF();
    // Zoom 1.25 on a screen of ratio 2 paints at 96 * 1.25 * 2 = 240 dpi, which makes the sheet
    // 1984 device pixels wide.
    QImage image = renderReportPage(m_record, kScreenDpi * m_zoom * ratio);
    if (reportSheetCount(m_record) > 1) {
        // The second sheet under the first, with a grey gap between them as between sheets of paper.
        const QImage second = renderReportPage(m_record, kScreenDpi * m_zoom * ratio, 1);
        const int gap = qRound(12 * ratio);
        QImage both(image.width(), image.height() + gap + second.height(), QImage::Format_RGB32);
        both.fill(QColor(0x80, 0x80, 0x80));
        QPainter painter(&both);
        painter.drawImage(0, 0, image);
        painter.drawImage(0, image.height() + gap, second);
        painter.end();
        image = both;
    }
    // With the ratio set, Qt shows those 1984 pixels as 992 logical ones instead of doubling the
    // page. The label is given the same logical size, from which the scroll area works out its
    // scroll range.
    image.setDevicePixelRatio(ratio);
    m_page->setPixmap(QPixmap::fromImage(image));
    m_page->resize(image.size() / ratio);
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
}

void ReportPreviewWindow::zoomIn()
{
    setZoom(m_zoom * kZoomStep);
}

void ReportPreviewWindow::zoomOut()
{
    setZoom(m_zoom / kZoomStep);
}

void ReportPreviewWindow::fitPage()
{
    // Set before the call, because refit returns at once while no fit mode is on.
    m_fit = Fit::Page;
    refit();
}

void ReportPreviewWindow::fitWidth()
{
    m_fit = Fit::Width;
    refit();
}

void ReportPreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(reportPageLayout());
    // Only the last suffix is dropped, so VELOR-12.pdf becomes the job name VELOR-12.
    printer.setDocName(QFileInfo(pdfName(m_record)).completeBaseName());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("چاپ گزارش"));
    if (widgetkit::runModal(m_services, dialog) != QDialog::Accepted)
        return;
    QString error;
    // Printed to a PDF file, the page is searchable as the saved PDF is.
    const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    // The order matters: the text layer is rewritten only after printReportPage has succeeded and
    // ended its painter, when the PDF is complete on disk. Either step can fail, and both put
    // their reason in error, so one warning serves for both.
    if (!printReportPage(printer, m_record, &error) ||
        (toPdfFile && !putLettersInPdfFile(printer.outputFileName(), &error)))
        m_services.messages->show(Message::waiting(
            QStringLiteral("چاپ گزارش"), QStringLiteral("گزارش چاپ نشد.") + u'\n' + error, MessageIcon::Warning));
}

void ReportPreviewWindow::saveAsPdf()
{
    const QString proposed = QDir(QDir::homePath()).filePath(pdfName(m_record));
    QString path = m_services.dialogs->saveFileName(this, QStringLiteral("ذخيره گزارش به صورت PDF"), proposed,
                                                    QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets one, so "report" becomes "report.pdf"; a name with
    // another suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // Checked after the suffix is added, so the question concerns the file that will really be
    // replaced.
    if (QFileInfo::exists(path)) {
        // The characters 0x2066 and 0x2069 isolate the path as left-to-right text, which keeps its
        // separators and parts in order inside the Persian message. Any answer but Yes leaves the
        // file untouched.
        const MessageAnswer answer = m_services.messages->show(
            Message::waiting(QStringLiteral("ذخيره گزارش"),
                             QStringLiteral("پرونده زير از قبل وجود دارد. به جاي آن نوشته شود؟") + u'\n' +
                                 QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069),
                             MessageIcon::Question, MessageButtons::YesNo));
        if (answer != MessageAnswer::Yes)
            return;
    }
    QString error;
    if (!writeReportPdf(path, m_record, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("ذخيره گزارش"), QStringLiteral("گزارش ذخيره نشد.") + u'\n' + error, MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("گزارش ذخيره شد")));
}

// Returns as soon as the window is shown, without waiting for it to close. The window works on its
// own copy of the record and deletes itself on closing, so the caller must not delete it then or
// use the returned pointer afterwards. Each call opens another window, raised above the others.
ReportPreviewWindow* showReport(const widgetkit::Services& services, const ReportRecord& record, QWidget* parent)
{
    auto* window = new ReportPreviewWindow(services, record, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace velor::report
