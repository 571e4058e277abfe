/*
 * Lets the user pick an examinee by code and key the 175 answers, then stores them. m_stored holds
 * what the sheet stands for, in the stored encoding, and m_saved what was last loaded or stored;
 * comparing the two finds unsaved work. Keys reach the boxes through eventFilter and typed, other
 * edits through boxChanged, and both write m_stored. Saving runs advance, which stores at once or,
 * with double keying, goes from Keying to SecondKeying and, if the keyings differ, to Settling.
 * select must come first, because storing uses the selected code.
 */
#include "capture/ui/answer_sheet_window.h"

#include "capture/capture_messages.h"
#include "capture/ui/colon_label.h"
#include "capture/ui/unsaved_answers.h"
#include "common/digits.h"
#include "common/messages.h"
#include "registry/examinee_selection.h"
#include "storage/answer_encoding.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace velor::capture {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "Frmpas2";
constexpr char kCodeLabel[] = "lblCode";
constexpr char kCodeEdit[] = "Text4";
constexpr char kSelectButton[] = "Command3";
constexpr char kNameEdit[] = "Text10";
constexpr char kSheetArea[] = "sheetArea";
constexpr char kSheetPage[] = "sheetPage";
constexpr char kSheetPanel[] = "Frame5";
// The names ending in %1 are completed with arg(item), so item 7 has the box Txtn1_7 and the
// settling box TxtSettle_7.
constexpr char kItemNumberLabel[] = "SknLbl3_%1"; // %1: the item
constexpr char kItemBox[] = "Txtn1_%1";           // %1: the item
constexpr char kSaveButton[] = "Command1";
constexpr char kHelpButton[] = "Command4";
constexpr char kExitButton[] = "Command2";
constexpr char kAnswerKeys[] = "lblKeys";
constexpr char kHelpBox[] = "Frame12";
constexpr char kHelpText[] = "Text6";
constexpr char kCloseHelpButton[] = "Command5";
constexpr char kDoubleKeyingBox[] = "ChkDoubleKey";
constexpr char kStageLabel[] = "lblStage";
constexpr char kSettleArea[] = "settleArea";
constexpr char kSettlePanel[] = "FrameSettle";
constexpr char kSettleItemLabel[] = "lblSettleItem_%1";     // %1: the item
constexpr char kFirstKeyingLabel[] = "lblFirstKeying_%1";   // %1: the item
constexpr char kSecondKeyingLabel[] = "lblSecondKeying_%1"; // %1: the item
constexpr char kSettleBox[] = "TxtSettle_%1";               // %1: the item
} // namespace names

constexpr int kItems = answers::kItemCount;
constexpr int kRowsPerColumn = 20; // nine columns: 1-20, 21-40, ..., 161-175
constexpr int kRowsPerGroup = 5;   // a little air every five rows, as on the paper sheet

// The item number travels with each box as a dynamic property. Two different names let eventFilter
// tell a settling box from a box of the sheet.
const char kItemProperty[] = "item";
const char kSettleProperty[] = "settledItem";

const QString kSaved = QStringLiteral("تغييرات با موفقيت ذخيره گرديد");

QString helpText()
{
    return QStringLiteral("در اين قسمت ابتدا کد آزمودني را وارد نموده سپس دکمه اينتر را  فشار دهيد  يا روي دکمه "
                          "انتخاب آزمودني کليک کنيد براي  وارد  کردن پاسخنامه  جهت گزينه بلي عدد1 و جهت گزينه خير "
                          "عدد 2  و جهت گزينه هاي بدون جواب عدد 0 را وارد  نماييد و در پايان بر روي ذخيره کليک "
                          "نمائيد.\n");
}

// The digit a key types into an item box: "0", "1" or "2" (also from the number pad or a
// Persian keyboard); empty for every other key.
QString sheetDigit(const QKeyEvent* event)
{
    const QString text = normalizeDigits(event->text());
    if (text == u"0" || text == u"1" || text == u"2")
        return text;
    return QString();
}

// A stored answer as the sheet keys it, with its meaning: "1 (بلي)".
QString keyedText(const QString& stored)
{
    // Blanks are trimmed because a stored field may carry them. A digit other than 1 or 2 is
    // described as unanswered.
    const QString digit = answers::sheetDigitFromStored(stored.trimmed());
    const QString meaning = digit == u"1"   ? QStringLiteral("بلي")
                            : digit == u"2" ? QStringLiteral("خير")
                                            : QStringLiteral("بدون پاسخ");
    return QStringLiteral("%1 (%2)").arg(digit, meaning);
}

// The sheet's frame asks for room for the whole sheet; it scrolls only when the window had to be
// made lower than that.
class SheetArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
    // Never narrower than the nine columns with a scroll bar beside them: only the height gives way.
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        // The scroll bar's width is reserved even while the bar is hidden. The horizontal bar is
        // switched off, so columns that did not fit would be cut off with no way to reach them.
        const int width = widget()->sizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        return QSize(width, QScrollArea::minimumSizeHint().height());
    }
};

} // namespace

// The order matters: the label and the code box exist only after buildWindow, and the skin's style
// sheet finds the controls by the object names given there. A database that fails to open does not
// stop the construction; m_main stays null and run() passes m_openError on.
AnswerSheetWindow::AnswerSheetWindow(const widgetkit::Services& services, const QString& codeLabelText, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("پاسخنامه2")});
    m_main = openExamineeDatabase(m_services.folder, &m_openError);
    buildWindow();
    m_codeLabel->setText(codeLabelText);
    widgetkit::applyCurrentSkin(this, m_services.folder);
    // The keyboard starts at the code.
    m_codeEdit->setFocus();
}

AnswerSheetWindow::~AnswerSheetWindow() = default;

int AnswerSheetWindow::run()
{
    return widgetkit::runWithMainDatabase(m_services, *this, m_main != nullptr, QStringLiteral("پاسخنامه"),
                                          m_openError);
}

void AnswerSheetWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    // Tight enough that the whole sheet, with the title bar, fits a 1366x768 screen with a taskbar.
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_codeLabel = new ColonLabel(QString(), this);
    m_codeLabel->setObjectName(QLatin1String(names::kCodeLabel));
    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QLatin1String(names::kCodeEdit));
    m_codeEdit->setLayoutDirection(Qt::LeftToRight);
    m_codeEdit->setFixedWidth(110);
    m_selectButton =
        widgetkit::namedButton(names::kSelectButton, QStringLiteral("انتخاب آزمودني"), this, QSize(104, 32));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QLatin1String(names::kNameEdit));
    m_nameEdit->setReadOnly(true);
    // Keeps Tab and clicks from landing in a field that only shows the name.
    m_nameEdit->setFocusPolicy(Qt::NoFocus);
    m_nameEdit->setMinimumWidth(220);
    m_nameEdit->setAccessibleName(QStringLiteral("نام آزمودني"));
    m_codeLabel->setBuddy(m_codeEdit);
    m_codeEdit->setAccessibleName(QStringLiteral("کد آزمودني"));
    top->addWidget(m_codeLabel);
    top->addWidget(m_codeEdit);
    top->addWidget(m_selectButton);
    top->addSpacing(18);
    top->addWidget(new ColonLabel(QStringLiteral(": نام آزمودني"), this));
    top->addWidget(m_nameEdit, 1);
    layout->addLayout(top);

    m_stageLabel = new QLabel(this);
    m_stageLabel->setObjectName(QLatin1String(names::kStageLabel));
    m_stageLabel->setWordWrap(true);
    m_stageLabel->setTextFormat(Qt::PlainText);
    m_stageLabel->hide();
    layout->addWidget(m_stageLabel);

    // On a screen too low for the whole sheet (a laptop with a taskbar) the sheet scrolls, and the
    // box being keyed is always scrolled into view.
    m_sheetArea = new SheetArea(this);
    m_sheetArea->setObjectName(QLatin1String(names::kSheetArea));
    m_sheetArea->setFrameShape(QFrame::NoFrame);
    m_sheetArea->setWidgetResizable(true);
    m_sheetArea->setWidget(buildSheet());
    m_sheetArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget turns on the widget's own background filling, so this has to follow
    // it. With the fill off, the window's background shows through.
    m_sheetArea->widget()->setAutoFillBackground(false);
    m_sheetArea->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_sheetArea, 1);

    // The disagreements of a double keying take the sheet's place.
    m_settleArea = new QScrollArea(this);
    m_settleArea->setObjectName(QLatin1String(names::kSettleArea));
    m_settleArea->setFrameShape(QFrame::NoFrame);
    m_settleArea->setWidgetResizable(true);
    m_settleArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_settleArea->hide();
    layout->addWidget(m_settleArea, 1);

    auto* bottom = new QHBoxLayout;
    m_saveButton = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره"), this, QSize(104, 32));
    m_helpButton = widgetkit::namedButton(names::kHelpButton, QStringLiteral("راهنما"), this, QSize(104, 32));
    m_exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this, QSize(104, 32));
    auto* keys = new QLabel(QStringLiteral("بلي: 1      خير: 2      بدون پاسخ: 0"), this);
    keys->setObjectName(QLatin1String(names::kAnswerKeys));
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_helpButton);
    m_doubleKeyingBox = new QCheckBox(QStringLiteral("دوبار وارد كردن پاسخنامه"), this);
    m_doubleKeyingBox->setObjectName(QLatin1String(names::kDoubleKeyingBox));
    m_doubleKeyingBox->setAccessibleDescription(
        QStringLiteral("پس از ذخيره، پاسخنامه بدون ديدن ورود اول دوباره وارد مي شود و ناهمخواني ها پيش از "
                       "ذخيره روشن مي شوند"));
    bottom->addSpacing(16);
    bottom->addWidget(m_doubleKeyingBox);
    bottom->addSpacing(16);
    bottom->addWidget(keys);
    bottom->addStretch();
    bottom->addWidget(m_exitButton);
    layout->addLayout(bottom);

    // The help panel has to be built before describeControls and the connections below, which use
    // its close button.
    buildHelp();

    widgetkit::describeControls(
        this,
        {
            {names::kCodeEdit, QStringLiteral("كد آزمودني اي كه پاسخنامه او وارد مي شود؛ Enter او را انتخاب مي كند")},
            {names::kSelectButton, QStringLiteral("آزمودني با اين كد را انتخاب مي كند و پاسخنامه او را باز مي كند")},
            {names::kNameEdit, QStringLiteral("نام آزمودني انتخاب شده، فقط خواندني")},
            {names::kSaveButton, QStringLiteral("پاسخ هاي پاسخنامه را براي آزمودني ذخيره مي كند")},
            {names::kHelpButton, QStringLiteral("راهنماي وارد كردن پاسخنامه را نشان مي دهد")},
            {names::kExitButton, QStringLiteral("پنجره پاسخنامه را مي بندد")},
            {names::kCloseHelpButton, QStringLiteral("راهنما را مي بندد")},
        });

    // The code box has no event filter, so Enter there still emits returnPressed; in an item box
    // eventFilter swallows it.
    connect(m_codeEdit, &QLineEdit::returnPressed, this, &AnswerSheetWindow::select);
    connect(m_selectButton, &QPushButton::clicked, this, &AnswerSheetWindow::select);
    connect(m_saveButton, &QPushButton::clicked, this, &AnswerSheetWindow::save);
    // Placed again at each opening, then raised so that it lies above the sheet it covers.
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        placeHelp();
        m_helpPanel->show();
        m_helpPanel->raise();
    });
    connect(m_closeHelpButton, &QPushButton::clicked, m_helpPanel, &QWidget::hide);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_doubleKeyingBox, &QCheckBox::toggled, this, &AnswerSheetWindow::showStage);
}

QWidget* AnswerSheetWindow::buildSheet()
{
    auto* sheet = new QWidget(this);
    sheet->setObjectName(QLatin1String(names::kSheetPage));
    auto* page = new QVBoxLayout(sheet);
    page->setContentsMargins(0, 0, 0, 0);
    m_sheetPanel = new QGroupBox(QStringLiteral("پاسخنامه"), sheet);
    m_sheetPanel->setObjectName(QLatin1String(names::kSheetPanel));
    page->addWidget(m_sheetPanel);
    auto* columns = new QHBoxLayout(m_sheetPanel);
    columns->setContentsMargins(10, 4, 10, 4);
    columns->setSpacing(14);

    QFont digitFont = font();
    digitFont.setPointSize(digitFont.pointSize() + 1);
    digitFont.setBold(true);
    const QFontMetrics digits(digitFont);
    // The boxes are sized from the bold digit font, and the number labels below from three digits,
    // enough for item 175.
    const QSize boxSize(digits.horizontalAdvance(u'0') + 20, digits.height() + 4);
    const int numberWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("000")) + 4;
    // Only 0, 1 and 2 can stand in a box, whichever way they get there (typing, pasting, undo).
    auto* oneDigit = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[012]?")), this);

    // first runs 1, 21, 41 and so on up to 161, which gives nine columns. The inner loop runs over
    // 20 places in each, so the last column covers 161 to 180: boxes for 161 to 175 and five empty
    // places of the same size.
    for (int first = 1; first <= kItems; first += kRowsPerColumn) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        for (int item = first; item < first + kRowsPerColumn; ++item) {
            // The extra space goes before places 6, 11 and 16 of a column, where the offset from
            // first is 5, 10 and 15.
            if (item > first && (item - first) % kRowsPerGroup == 0)
                column->addSpacing(4);
            auto* row = new QHBoxLayout;
            row->setSpacing(4);
            if (item <= kItems) {
                auto* number = new QLabel(QString::number(item), m_sheetPanel);
                number->setObjectName(QString::fromLatin1(names::kItemNumberLabel).arg(item));
                number->setFixedWidth(numberWidth);
                // Right beside its box, which stands to its left.
                number->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
                auto* box = new QLineEdit(m_sheetPanel);
                box->setObjectName(QString::fromLatin1(names::kItemBox).arg(item));
                box->setProperty(kItemProperty, item);
                box->setAccessibleName(QStringLiteral("پاسخ سوال %1").arg(item));
                box->setAccessibleDescription(QStringLiteral("1 بلي، 2 خير، 0 بدون پاسخ"));
                box->setMaxLength(1);
                box->setAlignment(Qt::AlignCenter);
                box->setFont(digitFont);
                box->setFixedSize(boxSize);
                box->setValidator(oneDigit);
                box->setContextMenuPolicy(Qt::NoContextMenu);
                box->installEventFilter(this);
                // The item number is captured by value, since the loop variable has moved on by
                // the time the signal fires.
                connect(box, &QLineEdit::textChanged, this,
                        [this, item](const QString& text) { boxChanged(item, text); });
                // Items count from 1 and the array from 0, so item n is at n - 1, here and in the
                // answer sets.
                m_itemBoxes[size_t(item - 1)] = box;
                row->addWidget(number);
                row->addWidget(box);
            } else {
                // The last column is shorter; the empty places keep its rows in line with the others.
                row->addSpacerItem(new QSpacerItem(numberWidth + 4 + boxSize.width(), boxSize.height(),
                                                   QSizePolicy::Fixed, QSizePolicy::Fixed));
            }
            column->addLayout(row);
        }
        column->addStretch();
        columns->addLayout(column);
    }
    columns->addStretch();
    // The window keeps its size from the start instead of growing when an examinee is selected.
    QSizePolicy policy = m_sheetPanel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_sheetPanel->setSizePolicy(policy);
    // Hidden until select() has loaded an examinee, so nothing can be keyed that belongs to
    // nobody.
    m_sheetPanel->hide();
    return sheet;
}

void AnswerSheetWindow::buildHelp()
{
    // The help floats over the sheet on a panel of its own, so nothing of the sheet shows through.
    m_helpPanel = widgetkit::floatingHelpPanel(this);
    // The cast relies on floatingHelpPanel giving the panel a vertical box layout.
    auto* panel = static_cast<QVBoxLayout*>(m_helpPanel->layout());

    m_helpBox = new QGroupBox(QStringLiteral("راهنما"), m_helpPanel);
    m_helpBox->setObjectName(QLatin1String(names::kHelpBox));
    auto* layout = new QVBoxLayout(m_helpBox);
    m_helpText = new QLabel(helpText(), m_helpBox);
    m_helpText->setObjectName(QLatin1String(names::kHelpText));
    m_helpText->setWordWrap(true);
    m_helpText->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    m_helpText->setMargin(8);
    QFont helpFont = m_helpText->font();
    helpFont.setPointSize(helpFont.pointSize() + 2);
    m_helpText->setFont(helpFont);
    m_closeHelpButton =
        widgetkit::namedButton(names::kCloseHelpButton, QStringLiteral("بستن"), m_helpBox, QSize(104, 32));
    layout->addWidget(m_helpText, 1);
    layout->addWidget(m_closeHelpButton, 0, Qt::AlignHCenter);
    panel->addWidget(m_helpBox);
    m_helpPanel->hide();
}

void AnswerSheetWindow::placeHelp()
{
    // Over the middle of the sheet.
    widgetkit::centreInWindow(m_helpPanel, QSize(560, 280));
}

// The help panel is placed by hand, so it is centred again whenever the window changes size.
void AnswerSheetWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeHelp();
}

void AnswerSheetWindow::keyPressEvent(QKeyEvent* event)
{
    // A slip of Esc must not throw away a sheet being keyed; the window closes with its own button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Selecting and saving

bool AnswerSheetWindow::hasUnsavedAnswers() const
{
    if (m_selectedCode.isEmpty())
        return false;
    // A keying held out of sight is work not stored, whatever the boxes show.
    if (m_stage != Stage::Keying)
        return true;
    // Compares trimmed texts, so blanks around a stored answer do not count as a change.
    for (size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i].trimmed() != m_saved[i].trimmed())
            return true;
    }
    return false;
}

// advance() gives true only after a successful store, so a step on to the second keying or to the
// settling counts as not saved yet.
bool AnswerSheetWindow::mayDropAnswers()
{
    if (!hasUnsavedAnswers())
        return true;
    // Saved under the examinee the sheet belongs to, whatever the code box shows now.
    // Saving takes the sheet one step on; with double keying it is stored only once both keyings
    // agree or their disagreements are settled.
    return mayLeaveUnsavedAnswers(m_services, QStringLiteral("پاسخ هاي واردشده"), m_selectedCode,
                                  [this] { return advance(); });
}

// The exit button and the title bar's close button both end here, since QDialog turns a close into
// a reject. Returning without calling the base keeps the window open.
void AnswerSheetWindow::reject()
{
    if (!mayDropAnswers())
        return;
    QDialog::reject();
}

void AnswerSheetWindow::select()
{
    if (!m_main)
        return;
    // The sheet is not switched until the new examinee is known and the present answers may be
    // dropped, so a refusal at either point leaves the sheet with the examinee it belongs to.
    const ExamineeChoice choice = chooseExaminee(*m_main, m_codeEdit->text());
    if (!choice) {
        m_services.messages->show(*choice.refusal);
        m_codeEdit->setFocus();
        return;
    }
    const QString& code = choice.code;
    const ExamineeRecord* record = &*choice.record;
    if (!mayDropAnswers())
        return;
    // A missing row would be added by the save anyway; creating it now keeps every examinee the
    // window has shown ready for scoring.
    ensureAnswerRows(*m_main, code);

    // Goes back to plain keying before the new answers are loaded. It redraws the boxes from
    // m_stored, which still holds the former answers, and the loop below then replaces both.
    endDoubleKeying();
    m_selectedCode = code;
    m_nameEdit->setText(record->person.firstName + u' ' + record->person.lastName);
    // Showing stored answers is not typing: no box is moved away from.
    for (int item = 1; item <= kItems; ++item) {
        m_stored[size_t(item - 1)] = record->answers[size_t(item - 1)];
        showStored(item);
    }
    // A freshly loaded sheet has nothing unsaved; without this the next selection could ask about
    // changes nobody made.
    m_saved = m_stored;
    m_sheetPanel->show();
    m_itemBoxes[0]->setFocus();
    m_itemBoxes[0]->selectAll();
}

void AnswerSheetWindow::showStored(int item)
{
    // setText emits textChanged at once, and the flag makes boxChanged ignore it, so showing an
    // answer does not rewrite m_stored. The earlier value is put back rather than false, so a
    // caller that has set the flag itself keeps it.
    const bool showing = m_showingStored;
    m_showingStored = true;
    m_itemBoxes[size_t(item - 1)]->setText(answers::sheetDigitFromStored(m_stored[size_t(item - 1)].trimmed()));
    m_showingStored = showing;
}

// False means the answers have not been stored, which includes the case where saving only opened
// the second keying or the settling.
bool AnswerSheetWindow::save()
{
    const QString code = normalizeDigits(m_codeEdit->text());
    if (code.isEmpty()) {
        m_services.messages->show(enterCodeMessage());
        m_codeEdit->setFocus();
        return false;
    }
    // The sheet holds one examinee's answers; they are never stored under a code typed afterwards
    // without selecting it, nor before any examinee was selected.
    if (code != m_selectedCode) {
        const QString text =
            m_selectedCode.isEmpty()
                ? QStringLiteral("ابتدا آزمودني را انتخاب كنيد: كد را وارد كرده و اينتر را فشار دهيد.")
                : QStringLiteral("پاسخ هاي روي صفحه مربوط به آزمودني با كد %1 است و ذخيره نشد. براي ذخيره پاسخ هاي "
                                 "آزمودني ديگر، ابتدا او را انتخاب كنيد.")
                      .arg(m_selectedCode);
        m_services.messages->show(Message::waiting(Message::selfClosingCaption(), text, MessageIcon::Warning));
        m_codeEdit->setFocus();
        return false;
    }
    return advance();
}

// Takes saving one stage further. Without double keying the first call stores. With it, the first
// call hides the first keying and asks for a second, the next stores if the two agree or lists the
// differences, and a third stores the settled answers. A failed store leaves the stage as it is,
// so the same step can be tried again.
bool AnswerSheetWindow::advance()
{
    switch (m_stage) {
    case Stage::Keying:
        if (!m_doubleKeyingBox->isChecked())
            return storeSheet(false);
        startSecondKeying();
        return false;
    case Stage::SecondKeying: {
        QList<int> disagreeing;
        // m_firstKeying was trimmed when it was set aside, so only the second keying is trimmed
        // here. If item 7 was keyed as 1 and then as 2, 7 goes into the list; items that agree do
        // not reach the settling page.
        for (int item = 1; item <= kItems; ++item) {
            if (m_stored[size_t(item - 1)].trimmed() != m_firstKeying[size_t(item - 1)])
                disagreeing << item;
        }
        if (disagreeing.isEmpty())
            return storeSheet(true);
        startSettling(disagreeing);
        return false;
    }
    case Stage::Settling: {
        // An empty box means not settled yet, while 0 is a valid choice for an item without an
        // answer. Each disagreement needs a digit before any of them is written into m_stored.
        QStringList unsettled;
        for (QLineEdit* box : m_settleBoxes) {
            if (box->text().isEmpty())
                unsettled << QString::number(box->property(kSettleProperty).toInt());
        }
        if (!unsettled.isEmpty()) {
            m_services.messages->show(Message::waiting(
                Message::selfClosingCaption(),
                QStringLiteral("پاسخ درست اين سوال ها هنوز وارد نشده است: %1\nپيش از ذخيره، پاسخ هر سوال ناهمخوان "
                               "را از روي پاسخنامه وارد كنيد.")
                    .arg(unsettled.join(QStringLiteral("، "))),
                MessageIcon::Warning));
            for (QLineEdit* box : m_settleBoxes) {
                if (box->text().isEmpty()) {
                    box->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
            return false;
        }
        // Only the disagreeing items are overwritten; for the others m_stored holds the second
        // keying, which equals the first.
        for (QLineEdit* box : m_settleBoxes) {
            const int item = box->property(kSettleProperty).toInt();
            m_stored[size_t(item - 1)] = answers::storedFromSheetDigit(box->text());
        }
        return storeSheet(true);
    }
    }
    return false;
}

bool AnswerSheetWindow::storeSheet(bool doubleKeyed)
{
    QString error;
    // Goes along with the answers to tell whether they come from two keyings that were compared.
    const QJsonObject note{{QStringLiteral("double-keyed"), doubleKeyed}};
    if (!m_main || !storeAnswers(*m_main, m_selectedCode, m_stored, AnswerWay::AnswerSheet, &error, note)) {
        // Every typed digit stays on the sheet, so the user can try again.
        m_services.messages->show(messages::answersNotStored(error));
        return false;
    }
    // storeAnswers trims each field it writes, so the copy in memory is trimmed as well and stays
    // equal to what the rows hold.
    for (QString& answer : m_stored)
        answer = answer.trimmed();
    m_saved = m_stored;
    // endDoubleKeying redraws the boxes from m_stored, so the sheet comes back with the answers
    // just stored. After a single keying the sheet is already in view and the cursor stays where
    // it was.
    if (m_stage != Stage::Keying) {
        endDoubleKeying();
        m_itemBoxes[0]->setFocus();
        m_itemBoxes[0]->selectAll();
    }
    m_services.messages->show(Message::selfClosing(kSaved));
    return true;
}

// ---------------------------------------------------------------------------
// Double keying

void AnswerSheetWindow::startSecondKeying()
{
    // Sets the first keying aside and empties the sheet in one pass. From here m_stored holds only
    // the second keying, so hasUnsavedAnswers has to judge by the stage and not by m_stored.
    for (size_t i = 0; i < m_stored.size(); ++i) {
        m_firstKeying[i] = m_stored[i].trimmed();
        m_stored[i].clear();
    }
    m_stage = Stage::SecondKeying;
    // Blank boxes, not the first keying's digits: the second keying copies nothing.
    {
        // The flag keeps boxChanged out while clear() sends textChanged for the boxes, as in
        // showStored.
        const bool showing = m_showingStored;
        m_showingStored = true;
        for (QLineEdit* box : m_itemBoxes)
            box->clear();
        m_showingStored = showing;
    }
    showStage();
    m_itemBoxes[0]->setFocus(Qt::OtherFocusReason);
    m_services.messages->show(Message::selfClosing(
        QStringLiteral("ورود اول نگه داشته شد. اكنون همان پاسخنامه را دوباره از سوال 1 وارد كنيد."), 2000));
}

// The list must not be empty, because the last line puts the cursor into the first settling box;
// advance() calls this only with at least one disagreement. The page is built anew for each
// settling.
void AnswerSheetWindow::startSettling(const QList<int>& items)
{
    m_stage = Stage::Settling;
    // Made without a parent; m_settleArea takes ownership of it in setWidget below.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QGroupBox(QStringLiteral("سوال هاي ناهمخوان"), page);
    panel->setObjectName(QLatin1String(names::kSettlePanel));
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(24);
    // Right to left: the item, then the two keyings side by side, then the answer that settles it.
    const QStringList headings = {QStringLiteral("سوال"), QStringLiteral("ورود اول"), QStringLiteral("ورود دوم"),
                                  QStringLiteral("پاسخ درست")};
    for (int column = 0; column < headings.size(); ++column) {
        auto* heading = new QLabel(headings[column], panel);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        grid->addWidget(heading, 0, column);
    }
    // A child of the panel, so it is deleted together with the boxes that use it.
    auto* oneDigit = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[012]?")), panel);
    m_settleBoxes.clear();
    int row = 1;
    for (int item : items) {
        // The labels hold text taken now, so they go on showing both keyings even after advance()
        // writes the settled digits into m_stored.
        const QString first = keyedText(m_firstKeying[size_t(item - 1)]);
        const QString second = keyedText(m_stored[size_t(item - 1)]);
        auto* number = new QLabel(QString::number(item), panel);
        number->setObjectName(QString::fromLatin1(names::kSettleItemLabel).arg(item));
        auto* firstLabel = new QLabel(first, panel);
        firstLabel->setObjectName(QString::fromLatin1(names::kFirstKeyingLabel).arg(item));
        auto* secondLabel = new QLabel(second, panel);
        secondLabel->setObjectName(QString::fromLatin1(names::kSecondKeyingLabel).arg(item));
        auto* box = new QLineEdit(panel);
        box->setObjectName(QString::fromLatin1(names::kSettleBox).arg(item));
        // This is how advance() gets from a box back to its item.
        box->setProperty(kSettleProperty, item);
        box->setMaxLength(1);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(m_itemBoxes[0]->width());
        box->setValidator(oneDigit);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setAccessibleName(QStringLiteral("پاسخ درست سوال %1").arg(item));
        box->setAccessibleDescription(QStringLiteral("ورود اول %1، ورود دوم %2").arg(first, second));
        box->installEventFilter(this);
        grid->addWidget(number, row, 0);
        grid->addWidget(firstLabel, row, 1);
        grid->addWidget(secondLabel, row, 2);
        grid->addWidget(box, row, 3, Qt::AlignLeading);
        m_settleBoxes.push_back(box);
        ++row;
    }
    // The unused fifth column takes the spare width, which keeps the four real ones together.
    grid->setColumnStretch(4, 1);
    pageLayout->addWidget(panel);
    pageLayout->addStretch();
    m_settleArea->setWidget(page); // the list of an earlier settling goes with its page
    m_sheetArea->hide();
    m_settleArea->show();
    // Called once the boxes are in m_settleBoxes, because the stage text gives their number.
    showStage();
    m_settleBoxes.front()->setFocus(Qt::OtherFocusReason);
}

// Also runs when an examinee is selected with no double keying under way; then the stage is simply
// set again and there is no page to take away.
void AnswerSheetWindow::endDoubleKeying()
{
    m_stage = Stage::Keying;
    m_firstKeying = AnswerSet();
    // The list is emptied before its page goes, so no pointer to a deleted box is left behind.
    m_settleBoxes.clear();
    m_settleArea->hide();
    // takeWidget hands the page back, or returns null when there is none. deleteLater puts off its
    // deletion until control is back in the event loop.
    if (QWidget* page = m_settleArea->takeWidget())
        page->deleteLater();
    m_sheetArea->show();
    for (int item = 1; item <= kItems; ++item)
        showStored(item);
    showStage();
}

void AnswerSheetWindow::showStage()
{
    // The choice between single and double keying cannot be changed halfway through; advance()
    // reads it only in the Keying stage.
    m_doubleKeyingBox->setEnabled(m_stage == Stage::Keying);
    QString text;
    switch (m_stage) {
    case Stage::Keying:
        if (m_doubleKeyingBox->isChecked())
            text = QStringLiteral("ورود اول: پاسخنامه را وارد كنيد و ذخيره را بزنيد؛ سپس پاسخنامه دوباره وارد مي شود.");
        break;
    case Stage::SecondKeying:
        text = QStringLiteral("ورود دوم: همان پاسخنامه را دوباره وارد كنيد (ورود اول پنهان است) و در پايان ذخيره را "
                              "بزنيد.");
        break;
    case Stage::Settling:
        text = QStringLiteral("%1 سوال در دو ورود يكسان نيست. پاسخ درست هر سوال را از روي پاسخنامه وارد كنيد (1 بلي، "
                              "2 خير، 0 بدون پاسخ) و ذخيره را بزنيد.")
                   .arg(m_settleBoxes.size());
        break;
    }
    m_stageLabel->setText(text);
    m_stageLabel->setVisible(!text.isEmpty());
}

// Returns true when the key has been dealt with and must not reach the box; false leaves it to Qt.
bool AnswerSheetWindow::settleKey(QLineEdit* box, QKeyEvent* key)
{
    const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->key() == Qt::Key_Escape || (key->modifiers() & shortcut))
        return false;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        box->clear();
        return true;
    }
    const QString digit = sheetDigit(key);
    if (!digit.isEmpty()) {
        box->setText(digit);
        // On to the next disagreement; the last one keeps the cursor.
        const auto at = std::find(m_settleBoxes.begin(), m_settleBoxes.end(), box);
        if (at != m_settleBoxes.end() && at + 1 != m_settleBoxes.end()) {
            (*(at + 1))->setFocus(Qt::TabFocusReason);
            (*(at + 1))->selectAll();
        }
        return true;
    }
    // Arrows and function keys carry no text and Tab moves the focus, so they are left to Qt. What
    // remains is a key with text that is no answer, and it is refused with a beep.
    if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    QApplication::beep();
    return true;
}

// ---------------------------------------------------------------------------
// Keying

void AnswerSheetWindow::typed(int item, const QString& digit, bool moveOn)
{
    QLineEdit* box = m_itemBoxes[size_t(item - 1)];
    if (box->text() != digit)
        box->setText(digit);
    // Written here as well as in boxChanged: when the box already shows this digit, setText is
    // skipped and no signal comes, yet the item has been keyed.
    m_stored[size_t(item - 1)] = answers::storedFromSheetDigit(digit);
    if (!moveOn || item >= kItems)
        return;
    // Items count from 1, so index item is the next box: after item 20 it is index 20, which is
    // item 21 at the top of the second column. The check above keeps item 175 from reading past
    // the end.
    QLineEdit* next = m_itemBoxes[size_t(item)];
    next->setFocus(Qt::TabFocusReason);
    // The next digit overwrites what the next item shows.
    next->selectAll();
}

// Records a change of a box's text unless m_showingStored is set. Digits from typed pass through
// here too; for a paste or an undo this is the only place that updates m_stored.
void AnswerSheetWindow::boxChanged(int item, const QString& text)
{
    if (m_showingStored)
        return;
    const QString digit = normalizeDigits(text.trimmed());
    if (digit.isEmpty() || digit == u"0" || digit == u"1" || digit == u"2") {
        m_stored[size_t(item - 1)] = answers::storedFromSheetDigit(digit);
        if (digit != text) {
            // A Persian digit stands in the box as the digit the sheet keys.
            const QSignalBlocker quiet(m_itemBoxes[size_t(item - 1)]);
            // The answer is already recorded above, so this change of text needs no second pass
            // through boxChanged.
            m_itemBoxes[size_t(item - 1)]->setText(digit);
        }
        return;
    }
    // Anything else never stands in a box: it shows again what the item holds.
    QApplication::beep();
    showStored(item);
}

// True keeps an event from the box, and false lets the box handle it in the usual way; a key the
// box does not use goes on to the window.
bool AnswerSheetWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Settling boxes are sorted out first. Only they carry this property and each is a QLineEdit,
    // which makes the cast valid.
    if (watched->property(kSettleProperty).isValid()) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn)
            m_settleArea->ensureWidgetVisible(box, 8, 8);
        else if (event->type() == QEvent::KeyPress)
            return settleKey(box, static_cast<QKeyEvent*>(event));
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        // However the box got the focus (a digit moving on, Tab, a click), it is in view.
        if (auto* box = qobject_cast<QWidget*>(watched); box && box->property(kItemProperty).isValid())
            m_sheetArea->ensureWidgetVisible(box, 8, 8);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // An object without the property gives 0 here, and items start at 1, so its keys are passed on
    // untouched.
    const int item = watched->property(kItemProperty).toInt();
    if (!answers::isValidItem(item))
        return QDialog::eventFilter(watched, event);

    auto* key = static_cast<QKeyEvent*>(event);
    // Tab, arrows, Home, End and shortcuts keep their usual meaning (Esc reaches the window).
    const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->key() == Qt::Key_Escape || (key->modifiers() & shortcut))
        return false;
    // Empties the whole box and stays there, so the item can be keyed again. With Ctrl held the
    // key has already been left to the box above, and the change comes back through boxChanged.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        typed(item, QString(), false);
        return true;
    }
    const QString digit = sheetDigit(key);
    if (!digit.isEmpty()) {
        // The digit replaces the box's content wherever the cursor stands, even the same digit:
        // every digit typed is one item keyed.
        typed(item, digit, true);
        return true;
    }
    // The same rule as in settleKey. Enter carries text and so ends in the beep: it neither moves
    // on to the next item nor presses a button of the window.
    if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    QApplication::beep();
    return true;
}

} // namespace velor::capture
