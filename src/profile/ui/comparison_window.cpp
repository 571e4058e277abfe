/*
 * Lets the user pick or type an earlier examinee code and shows the resulting comparison as a
 * table. A code leaves through the compare callback, and the owner answers by calling
 * showComparison() with a finished page; the clear callback works the same way with an empty page.
 * The window holds no scores beyond the texts in its table cells, and the marks come from the
 * page's rows. setSuggestions() can be called again at each opening without losing a typed code.
 */
#include "profile/ui/comparison_window.h"

#include "common/digits.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velor::profile {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmCompare";
constexpr char kEarlierCode[] = "cboEarlierCode";
constexpr char kCompareButton[] = "cmdCompareShow";
constexpr char kClearButton[] = "cmdCompareClear";
constexpr char kCloseButton[] = "cmdCompareClose";
constexpr char kParticulars[] = "lblCompare";
constexpr char kTable[] = "grdCompare";
} // namespace names

const QColor kMarkedBand(0xFF, 0xEE, 0xCC);

// A difference shown with its sign in front in this right-to-left table: isolated left to right,
// as plain text "-6" would be set "6-" here.
QString signFirst(QString difference)
{
    // Any U+200E already in the text is dropped before the isolate is put round it. The text comes
    // by value because remove() edits it in place.
    return widgetkit::leftToRight(difference.remove(QChar(0x200E)));
}

} // namespace

ComparisonWindow::ComparisonWindow(std::function<void(const QString&)> compare, std::function<void()> clear,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), m_compare(std::move(compare)), m_clear(std::move(clear))
{
    // Both callbacks must be set, since the buttons call them without a test and an empty
    // std::function throws when called.
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("مقايسه با آزمون قبلي"), Qt::Window});

    auto* caption = widgetkit::fieldLabel(QStringLiteral(":كد آزمون قبلي"), this);
    m_earlierCodeBox = new QComboBox(this);
    m_earlierCodeBox->setObjectName(QLatin1String(names::kEarlierCode));
    m_earlierCodeBox->setEditable(true);
    // A typed code stays in the edit line and does not join the suggested ones.
    m_earlierCodeBox->setInsertPolicy(QComboBox::NoInsert);
    m_earlierCodeBox->setMinimumWidth(160);
    widgetkit::captionFor(caption, m_earlierCodeBox);
    auto* compareButton = widgetkit::namedButton(names::kCompareButton, QStringLiteral("مقايسه"), this);
    auto* clearButton = widgetkit::namedButton(names::kClearButton, QStringLiteral("حذف مقايسه"), this);
    auto* closeButton = widgetkit::namedButton(names::kCloseButton, QStringLiteral("بستن"), this);
    // The code is trimmed and its digits normalised here, so the callback gets one form of it
    // whichever digits were typed.
    connect(compareButton, &QPushButton::clicked, this,
            [this] { m_compare(normalizeDigits(m_earlierCodeBox->currentText().trimmed())); });
    // Return goes through the button's click, so typing and clicking share one path.
    connect(m_earlierCodeBox->lineEdit(), &QLineEdit::returnPressed, compareButton, &QPushButton::click);
    connect(clearButton, &QPushButton::clicked, this, [this] { m_clear(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    m_particulars = new QLabel(this);
    m_particulars->setObjectName(QLatin1String(names::kParticulars));
    // Names come from stored data; as plain text, a character such as < is shown and not read as
    // markup.
    m_particulars->setTextFormat(Qt::PlainText);
    // One line per testing: a wrapped label would be squeezed by the table below it.
    m_particulars->setWordWrap(false);
    // Room for three lines is kept while the label is empty, so the table does not jump when the
    // particulars appear.
    m_particulars->setMinimumHeight(m_particulars->fontMetrics().lineSpacing() * 3 + 8);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QLatin1String(names::kTable));
    m_table->setAccessibleName(QStringLiteral("جدول مقايسه"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for the whole header, which would otherwise set column 1 back to
    // fitting its contents.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    widgetkit::describeControls(
        this, {
                  {names::kEarlierCode, QStringLiteral("كد آزمون پيشين همين آزمودني؛ كدهاي او پيشنهاد مي شوند")},
                  {names::kCompareButton, QStringLiteral("نمره هاي نهايي اين آزمون را با آزمون پيشين مقايسه مي كند")},
                  {names::kClearButton, QStringLiteral("مقايسه را از پروفايل و گزارش برمي دارد")},
                  {names::kCloseButton, QStringLiteral("پنجره مقايسه را مي بندد")},
                  {names::kTable, QStringLiteral("نمره هر مقياس در دو آزمون و تفاوت آن ها؛ تفاوت هاي مهم پررنگ است")},
              });

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(caption);
    chooser->addWidget(m_earlierCodeBox);
    chooser->addWidget(compareButton);
    chooser->addWidget(clearButton);
    chooser->addStretch();
    chooser->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(chooser);
    column->addWidget(m_particulars);
    column->addWidget(m_table, 1);
    resize(640, 680);
}

void ComparisonWindow::setSuggestions(const QStringList& codes)
{
    // Read before clear(), which empties the edit line as well. With nothing typed and codes 812
    // and 640 the box shows 812; with 700 typed it keeps 700. An empty list gives an empty text
    // through value(0).
    const QString typed = m_earlierCodeBox->currentText();
    m_earlierCodeBox->clear();
    m_earlierCodeBox->addItems(codes);
    m_earlierCodeBox->setCurrentText(typed.isEmpty() ? codes.value(0) : typed);
}

void ComparisonWindow::showComparison(const report::ComparisonPage& page)
{
    m_table->clearContents();
    // A page without rows has nothing to head the table with, so the table and the label are
    // emptied and the rest is skipped.
    if (page.rows.isEmpty()) {
        m_table->setRowCount(0);
        m_particulars->clear();
        return;
    }
    m_particulars->setText(report::comparisonParticulars(page).join(u'\n'));
    const QList<QStringList> rows = report::comparisonTable(page);
    // The first row of the text table holds the headings, so text row r stands for page.rows[r -
    // 1] and table row r - 1. With 27 scales there are 28 text rows.
    m_table->setHorizontalHeaderLabels(rows.first());
    m_table->setRowCount(int(rows.size() - 1));
    for (int r = 1; r < rows.size(); ++r) {
        const bool marked = page.rows[r - 1].marked();
        for (int c = 0; c < 6; ++c) {
            // The difference keeps its sign in front in this right-to-left table, as on the page.
            auto* item = new QTableWidgetItem(c == 4 ? signFirst(rows[r][c]) : rows[r][c]);
            item->setTextAlignment(c == 1 || c == 5 ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                    : Qt::Alignment(Qt::AlignCenter));
            if (marked) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(kMarkedBand);
            }
            // The table takes ownership of the item. The row has to exist by now, which is why
            // setRowCount() comes before the loop.
            m_table->setItem(r - 1, c, item);
        }
    }
}

} // namespace velor::profile
