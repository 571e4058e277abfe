#include "report/report_page.h"

#include "common/bidi.h"
#include "report/pdf_text_layer.h"
#include "storage/durable_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

namespace velor::report {

namespace {

// The detail section fills the page between a top margin and the page footer; the controls are
// placed within each section as listed below, and the sections are centred across the sheet.
constexpr double kLeftMargin = 575;
constexpr double kTopMargin = 668;
constexpr double kDetailHeight = 14055;
constexpr double kFooterHeight = 1447;
constexpr double kFooterTop = kTopMargin + kDetailHeight;
constexpr double kRightEdge = 10757; // right end of the widest control (the clinic name), in section terms
constexpr double kLineHeight = 300;  // labels of the particulars rows
constexpr double kValueGap = 90;     // air between a caption's colon and its value

// The page's controls.
enum class Control {
    Logo,
    ClinicName,
    ProgramName,
    DateCaption,
    Date,
    CodeCaption,
    Code,
    GroupCaption,
    Group,
    NameCaption,
    Name,
    GenderCaption,
    Gender,
    AgeCaption,
    Age,
    MaritalCaption,
    Marital,
    EducationCaption,
    Education,
    InpatientCaption,
    Inpatient,
    UnansweredCaption,
    Unanswered,
    Picture,
    Interpretation,
    Address,
    Contact,
};

// The controls' names, which the tests find their places by, and their places in twips within
// their section. The value labels stand to the left of their caption, each reaching to the next
// control on its right, so a long value never runs under its neighbour.
struct ControlPlace {
    Control control;
    const char* name;
    double left, top, width, height;
    bool footer = false;
};

const ControlPlace kControls[] = {
    {Control::Logo, "Image4", 166, 70, 1515, 1395},
    {Control::ClinicName, "Label4", 1742, 206, 9015, 615},
    {Control::ProgramName, "Label186", 1701, 928, 9000, 435},
    {Control::DateCaption, "Label187", 2035, 1436, 1865, kLineHeight},
    {Control::Date, "Label188", 338, 1436, 1697, kLineHeight},
    {Control::CodeCaption, "Label169", 8934, 1738, kRightEdge - 8934, kLineHeight},
    {Control::Code, "Label170", 7783, 1721, 8934 - 7783, kLineHeight},
    {Control::GroupCaption, "Label183", 7233, 1728, 7783 - 7233, kLineHeight},
    {Control::Group, "Label184", 6930, 1791, 7233 - 6930, kLineHeight},
    {Control::NameCaption, "Label171", 5207, 1720, 6930 - 5207, kLineHeight},
    {Control::Name, "Label172", 2577, 1720, 5207 - 2577, kLineHeight},
    {Control::GenderCaption, "Label175", 1815, 1728, 2577 - 1815, kLineHeight},
    {Control::Gender, "Label176", 1313, 1728, 1815 - 1313, kLineHeight},
    {Control::AgeCaption, "Label177", 684, 1728, 1313 - 684, kLineHeight},
    {Control::Age, "Label178", 289, 1728, 684 - 289, kLineHeight},
    {Control::MaritalCaption, "Label179", 9249, 2106, kRightEdge - 9249, kLineHeight},
    {Control::Marital, "Label180", 8497, 2106, 9249 - 8497, kLineHeight},
    {Control::EducationCaption, "Label181", 7552, 2106, 8497 - 7552, kLineHeight},
    {Control::Education, "Label182", 5904, 2106, 7552 - 5904, kLineHeight},
    {Control::InpatientCaption, "Label6", 4897, 2132, 5904 - 4897, kLineHeight},
    {Control::Inpatient, "Label7", 2780, 2106, 4897 - 2780, kLineHeight},
    {Control::UnansweredCaption, "Label1", 754, 2116, 2780 - 754, kLineHeight},
    {Control::Unanswered, "Label2", 132, 2134, 754 - 132, kLineHeight},
    {Control::Picture, "Image2", 1023, 2518, 8813, 8504},
    {Control::Interpretation, "CmdTaf", 131, 10996, 10395, 3016},
    {Control::Address, "Label5", 5448, 103, 5146, 1343, true},
    {Control::Contact, "Label10", 29, 103, 5302, 1343, true},
};

QRectF placeOf(const ControlPlace& c)
{
    const double top = (c.footer ? kFooterTop : kTopMargin) + c.top;
    return QRectF(kLeftMargin + c.left, top, c.width, c.height);
}

QRectF rectOf(Control control)
{
    for (const ControlPlace& c : kControls)
        if (c.control == control)
            return placeOf(c);
    return QRectF();
}

const QHash<QString, QRectF>& controlRects()
{
    static const QHash<QString, QRectF> rects = [] {
        QHash<QString, QRectF> map;
        for (const ControlPlace& c : kControls)
            map.insert(QString::fromLatin1(c.name), placeOf(c));
        return map;
    }();
    return rects;
}

QFont reportFont(double pointSize, bool bold)
{
    QFont font;
    // Noto Sans Arabic: every Persian letter keeps its character in the PDF, so the page can be
    // searched and copied (the screen font shares glyphs between letters and loses some of them).
    font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans")});
    // The painter works in twips: a point is 20 of them, whatever the device.
    font.setPixelSize(qRound(pointSize * 20));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QTextOption rightToLeft(Qt::Alignment horizontal, bool wrap)
{
    QTextOption option(horizontal | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    return option;
}

// Draws text in a control's box, right to left. A text that does not fit is drawn smaller
// rather than cut: nothing typed by the clinic or the examinee is lost on paper.
void drawText(QPainter& painter, const QRectF& box, const QString& text, QFont font, Qt::Alignment horizontal,
              bool wrap, Qt::Alignment vertical = Qt::AlignVCenter)
{
    if (text.isEmpty())
        return;
    const QTextOption option = rightToLeft(horizontal, wrap);
    const int full = font.pixelSize();
    QRectF needed;
    for (int size = full; size >= full * 2 / 5; size -= qMax(1, full / 20)) {
        font.setPixelSize(size);
        painter.setFont(font);
        needed = painter.boundingRect(QRectF(box.topLeft(), QSizeF(wrap ? box.width() : 1e6, 1e6)), text, option);
        if (needed.width() <= box.width() + 0.5 && needed.height() <= box.height() + 0.5)
            break;
    }
    QRectF place = box;
    if (needed.height() < box.height()) {
        if (vertical & Qt::AlignVCenter)
            place.setTop(box.top() + (box.height() - needed.height()) / 2);
        place.setHeight(needed.height());
    }
    painter.drawText(place, text, option);
}

// A picture fitted into its box, keeping its proportions, centred.
QRectF fitted(const QSizeF& picture, const QRectF& box)
{
    if (picture.isEmpty())
        return QRectF();
    QSizeF size = picture;
    size.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QString contactLines(QString block)
{
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (block.endsWith(u'\n'))
        block.chop(1);
    return block;
}

} // namespace

void fillClinic(ReportRecord& record, const ClinicDetails& clinic)
{
    record.clinicName = clinic.name;
    record.address = clinic.address;
    record.contact = clinic.contact;
    record.logo = clinic.showLogo ? clinic.logo : QImage();
}

QRectF reportControlRect(const QString& control)
{
    return controlRects().value(control);
}

QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintReportPage(QPainter& painter, const QRectF& page, const ReportRecord& record)
{
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(page.width() / kPageWidthTwips, page.height() / kPageHeightTwips);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(0, 0, kPageWidthTwips, kPageHeightTwips), Qt::white);
    painter.setPen(Qt::black);

    // Header: logo, clinic name, program name.
    if (!record.logo.isNull())
        painter.drawImage(fitted(QSizeF(record.logo.size()), rectOf(Control::Logo)), record.logo);
    drawText(painter, rectOf(Control::ClinicName), bidiIsolatedLines(record.clinicName), reportFont(20, true),
             Qt::AlignHCenter, false);
    drawText(painter, rectOf(Control::ProgramName), QStringLiteral("VELOR"), reportFont(14, true), Qt::AlignHCenter,
             false);

    // Particulars: a caption and its value, in three rows. The caption's colon and its value
    // meet at the edge between their boxes.
    const QFont caption = reportFont(9, true);
    const QFont value = reportFont(10, false);
    const struct {
        Control caption;
        const char* captionText;
        Control value;
        const QString& text;
    } particulars[] = {
        {Control::DateCaption, "تاريخ اجراي آزمون:", Control::Date, record.testDate},
        {Control::CodeCaption, "كدآزمودني:", Control::Code, record.code},
        {Control::GroupCaption, "گروه:", Control::Group, record.group},
        {Control::NameCaption, "نام و نام خانوادگي:", Control::Name, record.name},
        {Control::GenderCaption, "جنس:", Control::Gender, record.gender},
        {Control::AgeCaption, "سن:", Control::Age, record.age},
        {Control::MaritalCaption, "وضعيت تاهل:", Control::Marital, record.marital},
        {Control::EducationCaption, "تحصيلات:", Control::Education, record.education},
        {Control::InpatientCaption, "وضعيت بستري:", Control::Inpatient, record.inpatient},
        {Control::UnansweredCaption, "تعداد سوالات بدون پاسخ:", Control::Unanswered, record.unanswered},
    };
    for (const auto& p : particulars) {
        drawText(painter, rectOf(p.caption), QString::fromUtf8(p.captionText), caption, Qt::AlignLeft, false);
        // Typed by the clinic or the examinee: a direction override in it stays inside it.
        drawText(painter, rectOf(p.value).adjusted(0, 0, -kValueGap, 0), bidiIsolatedLines(p.text), value,
                 Qt::AlignRight, false);
    }

    // Rules: under the header, under the particulars, and atop the page footer.
    QPen rule(QColor(90, 90, 90));
    rule.setWidthF(12);
    painter.setPen(rule);
    painter.drawLine(QPointF(kLeftMargin + 1742, kTopMargin + 1400),
                     QPointF(kLeftMargin + kRightEdge, kTopMargin + 1400));
    painter.drawLine(QPointF(kLeftMargin + 131, kTopMargin + 2470),
                     QPointF(kLeftMargin + kRightEdge, kTopMargin + 2470));
    painter.drawLine(QPointF(kLeftMargin + 29, kFooterTop + 40), QPointF(kLeftMargin + kRightEdge, kFooterTop + 40));
    painter.drawLine(QPointF(kLeftMargin + 5390, kFooterTop + 140), QPointF(kLeftMargin + 5390, kFooterTop + 1400));
    painter.setPen(Qt::black);

    // The captured window.
    if (record.paintPicture && !record.paintedSize.isEmpty()) {
        painter.save();
        record.paintPicture(painter, fitted(record.paintedSize, rectOf(Control::Picture)));
        painter.restore();
    } else if (!record.picture.isEmpty()) {
        const QRectF place = fitted(QSizeF(record.picture.size()), rectOf(Control::Picture));
        record.picture.play(painter, place);
        painter.setPen(Qt::black);
    }

    drawText(painter, rectOf(Control::Interpretation), bidiIsolatedLines(record.interpretation), reportFont(10, false),
             Qt::AlignRight, true, Qt::AlignTop);

    // Page footer: address on the right, contact block on the left.
    drawText(painter, rectOf(Control::Address), bidiIsolatedLines(record.address), reportFont(9, false), Qt::AlignRight,
             true, Qt::AlignTop);
    drawText(painter, rectOf(Control::Contact), bidiIsolatedLines(contactLines(record.contact)), reportFont(9, false),
             Qt::AlignRight, true, Qt::AlignTop);
    painter.restore();
}

bool printReportPage(QPagedPaintDevice& device, const ReportRecord& record, QString* error)
{
    device.setPageLayout(reportPageLayout());
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("چاپگر يا پرونده مقصد براي چاپ گزارش آماده نشد.");
        return false;
    }
    // The painter starts at the printable area's corner; the page itself may begin outside it.
    const QPageLayout layout = device.pageLayout();
    const int dpi = device.logicalDpiX();
    const QRectF full = layout.fullRectPixels(dpi);
    const QRectF paint = layout.paintRectPixels(dpi);
    const QRectF page(full.topLeft() - paint.topLeft(), full.size());
    paintReportPage(painter, page, record);
    if (record.secondPage) {
        if (!device.newPage()) {
            if (error)
                *error = QStringLiteral("صفحه دوم گزارش آماده نشد.");
            return false;
        }
        record.secondPage(painter, page);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("نوشتن گزارش به پايان نرسيد.");
        return false;
    }
    return true;
}

bool writeReportPdf(QIODevice& out, const ReportRecord& record, QString* error)
{
    // Written to memory first: the text layer is rewritten to carry letters before the file gets it.
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&written);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("VELOR"));
        writer.setTitle(record.code.isEmpty() ? QStringLiteral("VELOR") : QStringLiteral("VELOR ") + record.code);
        if (!printReportPage(writer, record, error))
            return false;
    }
    const QByteArray pdf = withLettersInTextLayer(written.data());
    if (out.write(pdf) != pdf.size()) {
        if (error)
            *error = QStringLiteral("نوشتن گزارش به پايان نرسيد.");
        return false;
    }
    return true;
}

bool writeReportPdf(const QString& path, const ReportRecord& record, QString* error)
{
    // Written whole or not at all: an old file of that name is replaced only by a complete page.
    return writeWhole(
        path, [&record](QIODevice& out, QString* why) { return writeReportPdf(out, record, why); }, error);
}

bool putLettersInPdfFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("پرونده %1 خوانده نشد: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray pdf = withLettersInTextLayer(file.readAll());
    file.close();
    return writeWhole(
        path,
        [&pdf](QIODevice& out, QString* why) {
            if (out.write(pdf) == pdf.size())
                return true;
            *why = out.errorString();
            return false;
        },
        error);
}

QImage renderReportPage(const ReportRecord& record, double dpi, int sheet)
{
    const QSize size(qRound(kPageWidthTwips / 1440.0 * dpi), qRound(kPageHeightTwips / 1440.0 * dpi));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    if (sheet == 1 && record.secondPage)
        record.secondPage(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    else
        paintReportPage(painter, QRectF(QPointF(0, 0), QSizeF(size)), record);
    return image;
}

} // namespace velor::report
