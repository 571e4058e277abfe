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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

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
constexpr char kItemNumberLabel[] = "SknLbl3_%1"; // %1: the item
constexpr char kItemBox[] = "Txtn1_%1";           // %1: the item
constexpr char kSaveButton[] = "Command1";
constexpr char kHelpButton[] = "Command4";
constexpr char kExitButton[] = "Command2";
constexpr char kAnswerKeys[] = "lblKeys";
constexpr char kHelpBox[] = "Frame12";
constexpr char kHelpText[] = "Text6";
constexpr char kCloseHelpButton[] = "Command5";
} // namespace names

constexpr int kItems = answers::kItemCount;
constexpr int kRowsPerColumn = 20; // nine columns: 1-20, 21-40, ..., 161-175
constexpr int kRowsPerGroup = 5;   // a little air every five rows, as on the paper sheet

const char kItemProperty[] = "item";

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
        const int width = widget()->sizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        return QSize(width, QScrollArea::minimumSizeHint().height());
    }
};

} // namespace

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

    // On a screen too low for the whole sheet (a laptop with a taskbar) the sheet scrolls, and the
    // box being keyed is always scrolled into view.
    m_sheetArea = new SheetArea(this);
    m_sheetArea->setObjectName(QLatin1String(names::kSheetArea));
    m_sheetArea->setFrameShape(QFrame::NoFrame);
    m_sheetArea->setWidgetResizable(true);
    m_sheetArea->setWidget(buildSheet());
    m_sheetArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sheetArea->widget()->setAutoFillBackground(false);
    m_sheetArea->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_sheetArea, 1);

    auto* bottom = new QHBoxLayout;
    m_saveButton = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره"), this, QSize(104, 32));
    m_helpButton = widgetkit::namedButton(names::kHelpButton, QStringLiteral("راهنما"), this, QSize(104, 32));
    m_exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this, QSize(104, 32));
    auto* keys = new QLabel(QStringLiteral("بلي: 1      خير: 2      بدون پاسخ: 0"), this);
    keys->setObjectName(QLatin1String(names::kAnswerKeys));
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_helpButton);
    bottom->addSpacing(16);
    bottom->addWidget(keys);
    bottom->addStretch();
    bottom->addWidget(m_exitButton);
    layout->addLayout(bottom);

    buildHelp();

    connect(m_codeEdit, &QLineEdit::returnPressed, this, &AnswerSheetWindow::select);
    connect(m_selectButton, &QPushButton::clicked, this, &AnswerSheetWindow::select);
    connect(m_saveButton, &QPushButton::clicked, this, &AnswerSheetWindow::save);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        placeHelp();
        m_helpPanel->show();
        m_helpPanel->raise();
    });
    connect(m_closeHelpButton, &QPushButton::clicked, m_helpPanel, &QWidget::hide);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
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
    const QSize boxSize(digits.horizontalAdvance(u'0') + 20, digits.height() + 4);
    const int numberWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("000")) + 4;
    // Only 0, 1 and 2 can stand in a box, whichever way they get there (typing, pasting, undo).
    auto* oneDigit = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[012]?")), this);

    for (int first = 1; first <= kItems; first += kRowsPerColumn) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        for (int item = first; item < first + kRowsPerColumn; ++item) {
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
                box->setMaxLength(1);
                box->setAlignment(Qt::AlignCenter);
                box->setFont(digitFont);
                box->setFixedSize(boxSize);
                box->setValidator(oneDigit);
                box->setContextMenuPolicy(Qt::NoContextMenu);
                box->installEventFilter(this);
                connect(box, &QLineEdit::textChanged, this,
                        [this, item](const QString& text) { boxChanged(item, text); });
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
    m_sheetPanel->hide();
    return sheet;
}

void AnswerSheetWindow::buildHelp()
{
    // The help floats over the sheet on a panel of its own, so nothing of the sheet shows through.
    m_helpPanel = widgetkit::floatingHelpPanel(this);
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
    for (size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i].trimmed() != m_saved[i].trimmed())
            return true;
    }
    return false;
}

bool AnswerSheetWindow::mayDropAnswers()
{
    if (!hasUnsavedAnswers())
        return true;
    // Saved under the examinee the sheet belongs to, whatever the code box shows now.
    return mayLeaveUnsavedAnswers(m_services, QStringLiteral("پاسخ هاي واردشده"), m_selectedCode,
                                  [this] { return storeSheet(); });
}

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

    m_selectedCode = code;
    m_nameEdit->setText(record->person.firstName + u' ' + record->person.lastName);
    // Showing stored answers is not typing: no box is moved away from.
    for (int item = 1; item <= kItems; ++item) {
        m_stored[size_t(item - 1)] = record->answers[size_t(item - 1)];
        showStored(item);
    }
    m_saved = m_stored;
    m_sheetPanel->show();
    m_itemBoxes[0]->setFocus();
    m_itemBoxes[0]->selectAll();
}

void AnswerSheetWindow::showStored(int item)
{
    const bool showing = m_showingStored;
    m_showingStored = true;
    m_itemBoxes[size_t(item - 1)]->setText(answers::sheetDigitFromStored(m_stored[size_t(item - 1)].trimmed()));
    m_showingStored = showing;
}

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
    return storeSheet();
}

bool AnswerSheetWindow::storeSheet()
{
    QString error;
    if (!m_main || !storeAnswers(*m_main, m_selectedCode, m_stored, AnswerWay::AnswerSheet, &error)) {
        // Every typed digit stays on the sheet, so the user can try again.
        m_services.messages->show(messages::answersNotStored(error));
        return false;
    }
    for (QString& answer : m_stored)
        answer = answer.trimmed();
    m_saved = m_stored;
    m_services.messages->show(Message::selfClosing(kSaved));
    return true;
}

// ---------------------------------------------------------------------------
// Keying

void AnswerSheetWindow::typed(int item, const QString& digit, bool moveOn)
{
    QLineEdit* box = m_itemBoxes[size_t(item - 1)];
    if (box->text() != digit)
        box->setText(digit);
    m_stored[size_t(item - 1)] = answers::storedFromSheetDigit(digit);
    if (!moveOn || item >= kItems)
        return;
    QLineEdit* next = m_itemBoxes[size_t(item)];
    next->setFocus(Qt::TabFocusReason);
    // The next digit overwrites what the next item shows.
    next->selectAll();
}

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
            m_itemBoxes[size_t(item - 1)]->setText(digit);
        }
        return;
    }
    // Anything else never stands in a box: it shows again what the item holds.
    QApplication::beep();
    showStored(item);
}

bool AnswerSheetWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // However the box got the focus (a digit moving on, Tab, a click), it is in view.
        if (auto* box = qobject_cast<QWidget*>(watched); box && box->property(kItemProperty).isValid())
            m_sheetArea->ensureWidgetVisible(box, 8, 8);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int item = watched->property(kItemProperty).toInt();
    if (!answers::isValidItem(item))
        return QDialog::eventFilter(watched, event);

    auto* key = static_cast<QKeyEvent*>(event);
    // Tab, arrows, Home, End and shortcuts keep their usual meaning (Esc reaches the window).
    const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->key() == Qt::Key_Escape || (key->modifiers() & shortcut))
        return false;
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
    if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    QApplication::beep();
    return true;
}

} // namespace velor::capture
