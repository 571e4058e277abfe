/*
 * Sets the final rates of two testings side by side and paints the result as one page.
 * comparisonPage() gathers the particulars and the compared rows, comparisonParticulars() and
 * comparisonTable() turn them into finished text, and paintComparisonPage() draws that text and
 * adds the bars. Painting is done in twips, with the painter scaled to the target rectangle. Table
 * cells and column bounds are matched by index alone, so their order has to change together.
 */
#include "report/comparison_page.h"

#include "common/bidi.h"
#include "report/page_fonts.h"
#include "report/profile_page.h"
#include "report/report_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace velor::report {

namespace {

namespace cat = catalogue;

// The sheet in twips, as the report page lays it out.
constexpr double kMargin = 700;
constexpr double kRight = kPageWidthTwips - kMargin;
constexpr double kTableTop = 2500;
constexpr double kHeadHeight = 420;
constexpr double kRowHeight = 440;

// The table's columns from the right: code, name, earlier, current, difference, mark; the bars fill
// the rest to the left margin.
struct Column {
    double left;
    double right;
};
constexpr Column kColumns[6] = {{10606, kRight}, {8606, 10606}, {7806, 8606}, {7006, 7806}, {6206, 7006}, {4206, 6206}};
constexpr Column kBars = {kMargin + 100, 4206 - 100};

const QColor kCurrentBar(0x40, 0x40, 0x40);
const QColor kEarlierOutline(0xB0, 0x40, 0x00);
const QColor kMarkedBand(0xFF, 0xEE, 0xCC);

void drawText(QPainter& p, const QRectF& box, const QString& text, QFont font, Qt::Alignment align,
              Qt::LayoutDirection direction = Qt::RightToLeft)
{
    if (text.isEmpty())
        return;
    // The font is a copy, so shrinking it for one text does not affect the caller. It must be
    // sized in pixels, since pixelSize() is -1 for a font sized in points. A text 1200 wide in a
    // box of 1000 takes a 200 pixel font down to int(200 * 1000 / 1200) = 166.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > box.width() && width > 0)
        font.setPixelSize(qMax(1, int(font.pixelSize() * box.width() / width)));
    // Without AlignAbsolute, Qt would swap left and right alignment for right-to-left text.
    QTextOption option(align | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    p.setFont(font);
    p.drawText(box, text, option);
}

QFont persianFont(double points, bool bold)
{
    return pageFont(Script::PersianPrint, points, bold);
}

// A base rate's bar length on the page's axis, the profile's own piecewise axis made narrower.
double barLength(const QString& finalText)
{
    // The bar area is 4106 - 800 = 3306 wide, so a profile width of 6537 becomes 3306 and one of
    // 1000 becomes about 506. A text without a bar width gives 0, and the painter then draws no
    // bar.
    return barWidthFor(finalText).value_or(0) * (kBars.right - kBars.left) / 6537.0;
}

} // namespace

ComparisonPage comparisonPage(const ProfileRecord& current, const profile::EarlierTesting& earlier)
{
    ComparisonPage page;
    // An empty first detail falls back to the record's own code. The details must hold at least
    // ten entries, as index 9 is read below.
    page.currentCode = current.details[0].isEmpty() ? current.code : current.details[0];
    page.currentName = current.details[1];
    page.currentDate = current.details[9];
    page.earlier = earlier;
    page.rows = profile::compareFinalRates(earlier.finalRates, current.finalBR);
    return page;
}

QString comparisonTitle(const ComparisonPage&)
{
    return QStringLiteral("مقايسه با آزمون قبلي");
}

QStringList comparisonParticulars(const ComparisonPage& page)
{
    // Isolating the code, name and date keeps each of them, whatever its direction, from
    // reordering the text around it.
    const auto line = [](const char* caption, const QString& code, const QString& name, const QString& date) {
        return QString::fromUtf8(caption) + QStringLiteral(" كد ") + bidiIsolated(code) + QStringLiteral(" - ") +
               bidiIsolated(name) + QStringLiteral(" - تاريخ ") + bidiIsolated(date);
    };
    // The painter styles these lines by position: the first two bold, the third smaller. The third
    // puts the marking rule into words, while the rule itself is applied through row.marked() and
    // markText(), so a changed rule needs a changed sentence here.
    return {line("آزمون فعلي:", page.currentCode, page.currentName, page.currentDate),
            line("آزمون قبلي:", page.earlier.code, page.earlier.name, page.earlier.date),
            QStringLiteral("علامت: تغيير 10 نمره يا بيشتر، يا گذر از 75 يا 85. ميله پر: آزمون فعلي؛ ميله توخالي: "
                           "آزمون قبلي.")};
}

QList<QStringList> comparisonTable(const ComparisonPage& page)
{
    // Row 0 holds the heads, so comparison row i is found at table[i + 1].
    QList<QStringList> table = {{QStringLiteral("مقياس"), QStringLiteral("نام مقياس"), QStringLiteral("قبلي"),
                                 QStringLiteral("فعلي"), QStringLiteral("تفاوت"), QStringLiteral("علامت")}};
    for (const profile::ComparisonRow& row : page.rows) {
        const Scale& scale = cat::at(row.position);
        // The sign stays before the number inside a right-to-left line or cell: left-to-right marks
        // on both sides, which every text engine and word processor honours.
        const QString difference = QChar(0x200E) + profile::differenceText(row.difference) + QChar(0x200E);
        table.append(
            {scale.code, scale.persianName.trimmed(), row.earlier, row.current, difference, profile::markText(row)});
    }
    return table;
}

void paintComparisonPage(QPainter& p, const QRectF& page, const ComparisonPage& comparison)
{
    p.save();
    p.translate(page.topLeft());
    // From here on, coordinates, pen widths and font pixel sizes are all in twips, whatever the
    // resolution of the target.
    p.scale(page.width() / kPageWidthTwips, page.height() / kPageHeightTwips);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, kPageWidthTwips, kPageHeightTwips), Qt::white);
    p.setPen(Qt::black);

    drawText(p, {kMargin, kMargin, kRight - kMargin, 500}, comparisonTitle(comparison), persianFont(16, true),
             Qt::AlignHCenter);
    const QStringList particulars = comparisonParticulars(comparison);
    for (qsizetype i = 0; i < particulars.size(); ++i)
        drawText(p, {kMargin, 1350 + double(i) * 330, kRight - kMargin, 300}, particulars[i],
                 persianFont(i < 2 ? 10 : 8.5, i < 2), Qt::AlignRight);

    const QList<QStringList> table = comparisonTable(comparison);
    // The heads, and the bar column's axis captions under its reference lines.
    const QFont head = persianFont(9.5, true);
    for (int c = 0; c < 6; ++c)
        drawText(p, {kColumns[c].left, kTableTop, kColumns[c].right - kColumns[c].left, kHeadHeight}, table[0][c], head,
                 Qt::AlignHCenter);
    // Ten rows would end at 2500 + 420 + 440 * 10 = 7320; with no rows the table is just its head.
    const double tableBottom = kTableTop + kHeadHeight + kRowHeight * double(comparison.rows.size());
    QPen reference(QColor(0x80, 0x80, 0x80), 8, Qt::DashLine);
    // The rates go through barLength() as the bars do, so each line stands exactly where a bar of
    // that rate ends. They are drawn before the rows, so the marked bands and the filled bars
    // paint over them.
    for (const char* rate : {"60", "75", "85", "115"}) {
        const double x = kBars.left + barLength(QString::fromLatin1(rate));
        drawText(p, {x - 250, kTableTop, 500, kHeadHeight}, QString::fromLatin1(rate), pageFont(Script::Latin, 8, true),
                 Qt::AlignHCenter, Qt::LeftToRight);
        p.setPen(reference);
        p.drawLine(QPointF(x, kTableTop + kHeadHeight), QPointF(x, tableBottom));
    }

    const QFont plain = persianFont(9, false), bold = persianFont(9, true);
    for (qsizetype i = 0; i < comparison.rows.size(); ++i) {
        const profile::ComparisonRow& row = comparison.rows[i];
        const double top = kTableTop + kHeadHeight + kRowHeight * double(i);
        if (row.marked())
            p.fillRect(QRectF(kMargin, top, kRight - kMargin, kRowHeight), kMarkedBand);
        // The reference lines or the previous row's rule left a grey pen behind, and drawText()
        // takes its colour from the current pen.
        p.setPen(Qt::black);
        const QStringList& cells = table[i + 1];
        for (int c = 0; c < 6; ++c) {
            const QRectF box(kColumns[c].left + 60, top, kColumns[c].right - kColumns[c].left - 120, kRowHeight);
            // Codes and numbers read left to right; the name is Persian.
            const bool persian = c == 1 || c == 5;
            drawText(p, box, cells[c], row.marked() ? bold : plain, Qt::AlignHCenter,
                     persian ? Qt::RightToLeft : Qt::LeftToRight);
        }
        // The current testing filled above, the earlier one as an outline below.
        const double half = (kRowHeight - 120) / 2;
        const double currentLength = barLength(row.current), earlierLength = barLength(row.earlier);
        if (currentLength > 0)
            p.fillRect(QRectF(kBars.left, top + 60, currentLength, half), kCurrentBar);
        if (earlierLength > 0) {
            p.setPen(QPen(kEarlierOutline, 18));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(kBars.left, top + 60 + half, earlierLength, half));
        }
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 6));
        p.drawLine(QPointF(kMargin, top + kRowHeight), QPointF(kRight, top + kRowHeight));
    }

    // The table's frame and column rules.
    p.setPen(QPen(Qt::black, 15));
    p.setBrush(Qt::NoBrush);
    // Drawn after the rows, because the marked bands and row rules span the full width and would
    // otherwise cover the frame and the column rules.
    p.drawRect(QRectF(kMargin, kTableTop, kRight - kMargin, tableBottom - kTableTop));
    p.drawLine(QPointF(kMargin, kTableTop + kHeadHeight), QPointF(kRight, kTableTop + kHeadHeight));
    for (const Column& c : kColumns)
        p.drawLine(QPointF(c.left, kTableTop), QPointF(c.left, tableBottom));
    p.restore();
}

} // namespace velor::report
