#include "report/profile_painter.h"

#include "common/bidi.h"
#include "common/scale_catalogue.h"
#include "report/page_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cstdlib>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace velor::report {

namespace {

namespace cat = catalogue;

// The colours of the two looks. The named system colours are those of a standard desktop.
const QColor kWhite(0xFF, 0xFF, 0xFF);          // highlight text, window background
const QColor kButtonFace(0xF0, 0xF0, 0xF0);     // system button face
const QColor kButtonText(0x00, 0x00, 0x00);     // system button text
const QColor kInactiveBorder(0xF4, 0xF7, 0xFC); // system inactive border
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kLightGreen(0xC0, 0xFF, 0xC0);
const QColor kPrintBar(0x40, 0x40, 0x40);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kInk(0x00, 0x00, 0x00);
const QColor kEarlierOutline(0xB0, 0x40, 0x00); // an earlier testing's bars

// Chart columns and frame, in twips.
constexpr double kFrameLeft = 495, kFrameTop = 2355, kFrameWidth = 10905, kFrameHeight = 7695;
constexpr double kFrameBottom = kFrameTop + kFrameHeight;
constexpr double kLeftPanel = 510, kLeftPanelRight = 1800;
constexpr double kRightPanel = 9675, kRightPanelRight = 11385;
constexpr double kCodeColumn = 1770, kRawColumn = 2340, kBrColumn = 3015;
constexpr double kRightCodeLeft = 10935;
constexpr double kHeadTop = 2430, kHeadBottom = 2730;
constexpr double kDottedLines[] = {4995, 6540, 8085};
constexpr double kSolidLines[] = {kCodeColumn, kRawColumn, kBrColumn, kBarLeft, kRightPanel};

struct Rate {
    const char* caption;
    double left;
    double width;
};
// The five axis captions, each centred on its reference line.
constexpr Rate kRates[] = {
    {"0", 3345, 240}, {"75", 6390, 300}, {"115", 9465, 420}, {"60", 4875, 240}, {"85", 7965, 240}};

// The rows each group name stands beside.
struct GroupRows {
    int first;
    int last;
};
constexpr GroupRows kGroupRows[5] = {
    {cat::X, cat::Z}, {cat::S, cat::P}, {cat::A, cat::R}, {cat::SS, cat::PP}, {cat::P1, cat::P8B}};
// Rows after which a double line separates the groups.
constexpr int kGroupEnds[] = {cat::Z, cat::P8B, cat::P, cat::R};

double rowBottom(int k)
{
    return layout::barTop(k) + kBarHeight;
}
// Midway between a row's bar and the next one.
double rowBoundary(int k)
{
    return k + 1 < 27 ? (rowBottom(k) + layout::barTop(k + 1)) / 2 : kFrameBottom;
}
double rowTopBoundary(int k)
{
    return k == 0 ? kHeadBottom : rowBoundary(k - 1);
}

enum Align : int {
    Left = Qt::AlignLeft | Qt::AlignAbsolute,
    Right = Qt::AlignRight | Qt::AlignAbsolute,
    Centre = Qt::AlignHCenter,
};

// One line of text in a box of the page. Text wider than its box is set smaller rather than clipped.
void drawLine(QPainter& p, const QRectF& box, const QString& text, QFont font, const QColor& colour, int align,
              Qt::LayoutDirection direction)
{
    if (text.isEmpty())
        return;
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > box.width() && width > 0)
        font.setPixelSize(qMax(1, int(font.pixelSize() * box.width() / width)));
    QTextOption option(Qt::Alignment(align) | Qt::AlignVCenter);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, text, option);
}

// The printed page keeps every Persian letter as text in a PDF: its font gives each letter a glyph
// of its own, where the screen font joins some pairs into one glyph that stands for one letter only.
Script persianScript(const ProfilePage& page)
{
    return page.look() == Look::Print ? Script::PersianPrint : Script::Persian;
}

void drawPersian(QPainter& p, const ProfilePage& page, const QRectF& box, const QString& text, double points, bool bold,
                 const QColor& colour, int align = Right)
{
    drawLine(p, box, text, pageFont(persianScript(page), points, bold), colour, align, Qt::RightToLeft);
}

void drawLatin(QPainter& p, const QRectF& box, const QString& text, double points, bool bold, const QColor& colour,
               int align = Left)
{
    drawLine(p, box, text, pageFont(Script::Latin, points, bold), colour, align, Qt::LeftToRight);
}

// Text wrapped over several lines, centred in its box (the group names of the left panel).
void drawWrapped(QPainter& p, const QRectF& box, const QString& text, QFont font, const QColor& colour,
                 Qt::LayoutDirection direction)
{
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WordWrap);
    // Shrink until the wrapped text fits, so a long name is never cut off.
    while (font.pixelSize() > 40) {
        const QRectF needed = QFontMetricsF(font).boundingRect(box, Qt::TextWordWrap | Qt::AlignCenter, text);
        if (needed.height() <= box.height() && needed.width() <= box.width())
            break;
        font.setPixelSize(font.pixelSize() * 9 / 10);
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, text.trimmed(), option);
}

// A scale name in its box: set smaller until it fits the box's height as well as its width, with the
// middle of its letters, not of the font's line, on the box's centre line. A Persian face's line is
// tall with room for marks above and below, so centring the line left names above their bars.
void drawName(QPainter& p, QRectF box, const QString& text, QFont font, int align, Qt::LayoutDirection direction)
{
    if (text.isEmpty())
        return;
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    const double shrink =
        std::min({1.0, width > 0 ? box.width() / width : 1.0, ink.height() > 0 ? box.height() / ink.height() : 1.0});
    if (shrink < 1)
        font.setPixelSize(qMax(1, int(font.pixelSize() * shrink)));
    const QFontMetricsF metrics(font);
    // Centred as a line, the baseline stands (ascent - descent) / 2 below the centre line. The line is
    // drawn in a box of its own height, as a shorter box would clip the marks above and below.
    const double inkMiddle = (metrics.ascent() - metrics.descent()) / 2 + metrics.tightBoundingRect(text).center().y();
    const double line = std::max(metrics.height(), box.height()) + 2;
    drawLine(p, QRectF(box.left(), box.center().y() - inkMiddle - line / 2, box.width(), line), text, font, kInk, align,
             direction);
}

void hline(QPainter& p, double x1, double x2, double y, const QPen& pen)
{
    p.setPen(pen);
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
}
void vline(QPainter& p, double x, double y1, double y2, const QPen& pen)
{
    p.setPen(pen);
    p.drawLine(QPointF(x, y1), QPointF(x, y2));
}

QPen solidPen(double width = 15)
{
    return QPen(kInk, width, Qt::SolidLine, Qt::FlatCap);
}
QPen dottedPen()
{
    QPen pen(QColor(0x60, 0x60, 0x60), 10, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({3, 4});
    return pen;
}

void paintHeader(QPainter& p, const ProfilePage& page)
{
    const bool screen = page.look() == Look::Screen;
    // The clinic name; hidden in the print look, where the report prints it itself.
    if (screen)
        drawPersian(p, page, {495, 240, 10920, 390}, bidiIsolatedLines(page.clinicName()), 14.25, true, kBlue, Centre);
    // The title band.
    const QRectF band(525, 645, 10860, 450);
    p.fillRect(band, screen ? kTeal : kButtonFace);
    drawLatin(p, band, QStringLiteral("VELOR"), 15.75, true, screen ? kInactiveBorder : kButtonText, Centre);
    // The logo, stretched over its box.
    if (screen && page.logoVisible() && !page.logo().isNull())
        p.drawImage(QRectF(9645, 225, 975, 840), page.logo());
}

// The examinee strip, laid right to left, caption then value.
void paintStrip(QPainter& p, const ProfilePage& page)
{
    const QRectF frame(585, 1140, 10725, 600);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 15));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    const ProfileRecord& r = page.record();
    using Pair = std::pair<const char*, QString>;
    const std::vector<std::vector<Pair>> lines = {
        {{"کد:", r.details[0]},
         {"نام و نام خانوادگي:", r.details[1]},
         {"سن:", r.details[2]},
         {"تاهل:", r.details[3]},
         {"جنس:", r.details[4]},
         {"تحصيلات:", r.details[5]},
         {"گروه:", r.details[6]}},
        {{"تاريخ:", r.details[9]},
         {"وضعيت بستري:", r.details[7]},
         {"تعداد سوالات بدون پاسخ:", QString::number(r.unanswered)}},
    };
    const QFont caption = pageFont(Script::Persian, 8.25, true);
    const QFont value = pageFont(Script::Persian, 8.25, false);
    const double gap = 90, pairGap = 300;
    double top = frame.top() + 45;
    for (const auto& line : lines) {
        double right = frame.right() - 120;
        for (const auto& [captionText, valueText] : line) {
            const QString c = QString::fromUtf8(captionText);
            const double cw = QFontMetricsF(caption).horizontalAdvance(c) + 30;
            drawLine(p, {right - cw, top, cw, 255}, c, caption, kNavy, Right, Qt::RightToLeft);
            right -= cw + gap;
            // Dates and numbers read left to right inside the right-to-left strip.
            const double vw = std::min(QFontMetricsF(value).horizontalAdvance(valueText) + 30, right - frame.left());
            drawLine(p, {right - vw, top, vw, 255}, bidiIsolatedLines(valueText), value, kInk, Right, Qt::RightToLeft);
            right -= vw + pairGap;
        }
        top += 265;
    }
}

void paintCodeLines(QPainter& p, const ProfilePage& page)
{
    const CodeTypes& codes = page.codes();
    // The two code lines with their captions; the lines keep their spaces.
    drawLatin(p, {735, 1815, 1900, 240}, QStringLiteral("PERSONALITY CODE:"), 8, true, kNavy);
    drawLatin(p, {2655, 1815, 6100, 240}, codes.personalityLine, 8.25, true, kInk);
    drawLatin(p, {735, 2070, 1900, 240}, QStringLiteral("SYNDROME CODE:"), 8, true, kNavy);
    drawLatin(p, {2655, 2070, 6100, 240}, codes.syndromeLine, 8.25, true, kInk);
    // The validity scale with its raw score.
    drawLatin(p, {8865, 1935, 2150, 240}, cat::validityProfileLabel(), 8, true, kNavy);
    drawLatin(p, {11020, 1935, 380, 240}, page.record().details[8], 8.25, true, kInk);
}

void paintChart(QPainter& p, const ProfilePage& page)
{
    const bool screen = page.look() == Look::Screen;
    const bool persian = page.language() == Language::Persian;
    // The panels behind group names and scale names.
    const QColor panel = screen ? kLightGreen : kButtonFace;
    p.fillRect(QRectF(kLeftPanel, kFrameTop + 15, kLeftPanelRight - kLeftPanel, kFrameHeight - 30), panel);
    p.fillRect(QRectF(kRightPanel, kFrameTop + 15, kRightPanelRight - kRightPanel, kFrameHeight - 30), panel);

    // Row separators, dotted; double lines between the groups.
    for (int k = 0; k + 1 < 27; ++k) {
        const double y = rowBoundary(k);
        if (std::find(std::begin(kGroupEnds), std::end(kGroupEnds), k) != std::end(kGroupEnds)) {
            hline(p, kFrameLeft, kFrameLeft + kFrameWidth, y - 25, solidPen(12));
            hline(p, kFrameLeft, kFrameLeft + kFrameWidth, y + 25, solidPen(12));
        } else {
            hline(p, kLeftPanelRight, kFrameLeft + kFrameWidth, y, dottedPen());
        }
    }
    hline(p, kFrameLeft, kFrameLeft + kFrameWidth, kHeadBottom, solidPen());
    for (double x : kDottedLines)
        vline(p, x, kHeadBottom, kFrameBottom, dottedPen());
    for (double x : kSolidLines)
        vline(p, x, kFrameTop, kFrameBottom, solidPen());
    vline(p, kRightCodeLeft, kFrameTop, kFrameBottom, solidPen(10));

    // The column heads.
    const double headHeight = kHeadBottom - kHeadTop - 30;
    const auto head = [&](int i, const QRectF& box) {
        const QString text = page.columnHead(i);
        if (i == 3 || !persian)
            drawLatin(p, box, text, page.columnHeadSize(i), true, kInk, Centre);
        else
            drawPersian(p, page, box, text, page.columnHeadSize(i), true, kInk, Centre);
    };
    head(0, {kRightPanel, kHeadTop, kRightCodeLeft - kRightPanel, headHeight});
    head(1, {kCodeColumn, kHeadTop, kRawColumn - kCodeColumn, headHeight});
    head(2, {kRawColumn, kHeadTop, kBrColumn - kRawColumn, headHeight});
    head(3, {kBrColumn, kHeadTop, kBarLeft - kBrColumn - 120, headHeight});
    head(4, {kLeftPanel, kHeadTop, kCodeColumn - kLeftPanel, headHeight});

    // The axis captions.
    for (const Rate& rate : kRates) {
        const QRectF box(rate.left, kHeadTop + 15, rate.width, 240);
        p.fillRect(box, screen ? kNavy : kSilver);
        drawLatin(p, box, QString::fromLatin1(rate.caption), 7.5, true, screen ? kInactiveBorder : kButtonText, Centre);
    }

    // The 27 rows: code, raw, final BR, bar, name, code again.
    const QColor bar = screen ? kTeal : kPrintBar;
    const ProfileRecord& r = page.record();
    for (int k = 0; k < 27; ++k) {
        const double top = layout::barTop(k);
        const QRectF textRow(0, top + kBarHeight / 2 - 120, 0, 240);
        const QString code = cat::at(k).code;
        drawLatin(p, textRow.adjusted(kCodeColumn, 0, kRawColumn, 0), code, 8, true, kInk, Centre);
        drawLatin(p, textRow.adjusted(kRawColumn, 0, kBrColumn, 0), r.raw[size_t(k)], 8, false, kInk, Centre);
        drawLatin(p, textRow.adjusted(kBrColumn, 0, kBarLeft, 0), r.finalBR[size_t(k)], 8, true, kInk, Centre);
        drawLatin(p, textRow.adjusted(kRightCodeLeft, 0, kRightPanelRight, 0), code, 8, true, kInk, Centre);
        if (page.barWidth(k) > 0)
            p.fillRect(QRectF(kBarLeft, top, page.barWidth(k), kBarHeight), bar);
        // An earlier testing compared with this one: its bar as an outline over this one's.
        if (page.earlierBarWidth(k) > 0) {
            p.setPen(QPen(kEarlierOutline, 20, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(kBarLeft, top - 20, page.earlierBarWidth(k), kBarHeight + 40));
        }

        const int j = cat::profileNameIndex(k);
        const QRectF name = scaleNameBox(page, k);
        if (persian)
            drawName(p, name, page.scaleName(j), pageFont(persianScript(page), page.scaleNameSize(j), true), Right,
                     Qt::RightToLeft);
        else
            drawName(p, name.adjusted(40, 0, 0, 0), page.scaleName(j),
                     pageFont(Script::Latin, page.scaleNameSize(j), true), Left, Qt::LeftToRight);
    }

    // The group names beside their rows.
    for (int i = 0; i < 5; ++i) {
        const GroupRows rows = kGroupRows[i];
        const QRectF box(kLeftPanel + 30, rowTopBoundary(rows.first) + 40, kCodeColumn - kLeftPanel - 60,
                         rowBoundary(rows.last) - rowTopBoundary(rows.first) - 80);
        drawWrapped(p, box, page.groupName(i),
                    pageFont(persian ? persianScript(page) : Script::Latin, page.groupNameSize(), true), kNavy,
                    persian ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // The frame, border width 2.
    p.setPen(QPen(kInk, 30));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight));
}

// The bottom bar with the verdict on its right side; the commands are widgets of the window.
void paintBottomBar(QPainter& p, const ProfilePage& page)
{
    const bool screen = page.look() == Look::Screen;
    const QRectF bar = layout::bottomBar();
    p.fillRect(bar, screen ? kTeal : kButtonFace);
    drawPersian(p, page, QRectF(7400, bar.top(), bar.right() - 7400 - 150, bar.height()), page.record().verdict, 10,
                true, screen ? kInactiveBorder : kButtonText, Right);
}

} // namespace

QTransform pageTransform(const QRectF& target)
{
    const double scale = std::min(target.width() / kPageWidth, target.height() / kPageHeight);
    const double dx = target.left() + (target.width() - kPageWidth * scale) / 2;
    const double dy = target.top() + (target.height() - kPageHeight * scale) / 2;
    return QTransform(scale, 0, 0, scale, dx, dy);
}

QRectF scaleNameBox(const ProfilePage& page, int position)
{
    const auto middle = [](int k) { return layout::barTop(k) + kBarHeight / 2; };
    // As high as the nearest neighbouring bar leaves room for, with a gap between neighbours.
    double room = 240;
    if (position > 0)
        room = std::min(room, middle(position) - middle(position - 1) - 30);
    if (position + 1 < 27)
        room = std::min(room, middle(position + 1) - middle(position) - 30);
    const double left = page.scaleNameLeft(cat::profileNameIndex(position));
    return QRectF(left, middle(position) - room / 2, kRightCodeLeft - left - 40, room);
}

namespace {

// `background` false leaves the white page to a device that is white already.
void paintPage(QPainter& p, const QRectF& target, const ProfilePage& page, bool background)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setTransform(pageTransform(target), true);
    if (background)
        p.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), kWhite);
    paintHeader(p, page);
    if (page.look() == Look::Screen)
        paintStrip(p, page);
    paintCodeLines(p, page);
    paintChart(p, page);
    paintBottomBar(p, page);
    p.restore();
}

} // namespace

void paintProfilePage(QPainter& p, const QRectF& target, const ProfilePage& page)
{
    paintPage(p, target, page, true);
}

namespace {

// A picture's pixels in memory of their own. A page at print resolution is megabytes that are
// touched once each: in huge pages, where the system offers them, that costs a few page faults
// instead of thousands.
QImage pagePicture(QSize size)
{
#ifdef MADV_HUGEPAGE
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t bytes = size_t(size.width()) * 4 * size_t(size.height());
    void* memory = nullptr;
    if (!size.isEmpty() && bytes >= kHugePage && posix_memalign(&memory, kHugePage, bytes) == 0) {
        madvise(memory, bytes, MADV_HUGEPAGE);
        return QImage(
            static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
            [](void* pixels) { std::free(pixels); }, memory);
    }
#endif
    return QImage(size, QImage::Format_RGB32);
}

} // namespace

QImage renderProfilePage(const ProfilePage& page, double dotsPerInch)
{
    const double perTwip = dotsPerInch / 1440.0;
    QImage image = pagePicture(QSize(qRound(kPageWidth * perTwip), qRound(kPageHeight * perTwip)));
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // Filled once, here: the page's own white would only paint over it again.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), page, false);
    painter.end();
    return image;
}

} // namespace velor::report
