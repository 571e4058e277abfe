/*
 * Gives an examinee the inventory on screen, one item at a time, and stores the answers. Opening
 * reads the record into m_answers; a choice changes that array and marks the item in m_pending,
 * and storePending() writes the marked items and unmarks those that went through. Next, Back and
 * typing all change the text of the number box, and itemNumberChanged() then shows the item. With
 * the lock on, leaving goes through the PIN panel, which sets m_leaving so that done() lets the
 * window close. done() also closes the databases and returns to the start page.
 */
#include "capture/ui/test_window.h"

#include "capture/test_lock.h"
#include "common/digits.h"
#include "common/messages.h"
#include "content/inventory_content.h"
#include "storage/answer_encoding.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/examinee.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/skin.h"
#include "widgetkit/unsaved_work.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velor::capture {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmTest";
constexpr char kTitle[] = "SkinLabel3";
constexpr char kInstructions[] = "SkinLabel4";
constexpr char kStartButton[] = "Command1";
constexpr char kParticularsPanel[] = "Frame1";
constexpr char kCodeLabel[] = "lblCode";
constexpr char kCodeEdit[] = "Text1";
constexpr char kFirstNameEdit[] = "Text3";
constexpr char kLastNameEdit[] = "Text4";
constexpr char kAgeEdit[] = "Text5";
constexpr char kDateEdit[] = "Text8";
constexpr char kTimeEdit[] = "Text9";
constexpr char kGenderList[] = "Combo2";
constexpr char kMaritalList[] = "Combo1";
constexpr char kEducationList[] = "Combo5";
constexpr char kItemText[] = "SkinLbl5";
constexpr char kAnswerPanel[] = "Frame2";
constexpr char kYesButton[] = "Option1";
constexpr char kNoButton[] = "Option2";
constexpr char kAnswerKeys[] = "lblKeys";
constexpr char kCurrentAnswerEdit[] = "Text12";
constexpr char kBackButton[] = "CmdBack";
constexpr char kItemNumberEdit[] = "Text6";
constexpr char kNextButton[] = "CmdNext";
constexpr char kAnsweredCount[] = "lblAnswered";
constexpr char kSaveAndExitButton[] = "Command5";
constexpr char kPinPanel[] = "FramePin";
constexpr char kPinPrompt[] = "lblPin";
constexpr char kPinEdit[] = "TxtPin";
constexpr char kPinMessage[] = "lblPinMessage";
constexpr char kPinLeaveButton[] = "CmdPinLeave";
constexpr char kPinBackButton[] = "CmdPinBack";
} // namespace names

constexpr int kItems = answers::kItemCount;

QLineEdit* box(const char* name, QWidget* parent)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QComboBox* list(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    // Filling an empty list selects its first entry. Without this reset the list would show a
    // value before anything was read for the examinee.
    c->setCurrentIndex(-1);
    // The chosen text stands at the right, away from the arrow, like the text boxes' text.
    widgetkit::alignPersian(c);
    return c;
}

// Shows a stored text in a list of fixed texts; a text that is not in the list is shown as it is
// and kept, never replaced by another one.
void showInList(QComboBox* list, const QString& text)
{
    // A text missing from a list of three entries is appended and selected at index 3. An empty
    // text that is not found keeps -1, which shows the list blank. An appended text stays in the
    // list, so the next reading finds it instead of adding it twice.
    int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !text.isEmpty()) {
        list->addItem(text);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

// A particulars box (a text box or a list) showing a stored text.
void showInBox(QWidget* box, const QString& text)
{
    // Boxes are made by box() or list() alone, so whatever is not a combo box here is a line edit
    // and the cast below holds. A third kind of box would need its own branch.
    if (auto* list = qobject_cast<QComboBox*>(box))
        showInList(list, text);
    else
        static_cast<QLineEdit*>(box)->setText(text);
}

// The last button ends the test: with the clinician's PIN when the screen is locked.
QString saveAndExitDescription(bool locked)
{
    return locked ? QStringLiteral("خروج از آزمون با رمز درمانگر")
                  : QStringLiteral("پاسخ ها را ذخيره مي كند و آزمون را مي بندد");
}

// Both captions are also used in the instructions: lockedInstructions() looks for the first and
// writes the second. The search is for the exact characters, so a change of spelling here must be
// made in the instructions' text too.
constexpr char16_t kSaveAndExit[] = u"ذخيره و خروج";
constexpr char16_t kEndTest[] = u"پايان آزمون";

// On the locked screen the examinee cannot leave half-way: the instructions' paragraph on saving
// and leaving gives way to how the test ends there.
QString lockedInstructions(const QString& instructions)
{
    const QStringList sentence = {
        QStringLiteral("هر پاسخ همان لحظه که انتخاب مي‌شود ذخيره مي‌شود."),
        QStringLiteral("در پايان، دکمه‌ي «%1» را بزنيد").arg(QString::fromUtf16(kEndTest)),
        QStringLiteral("و صفحه را به درمانگر بسپاريد."),
    };
    const QString ending = sentence.join(u' ');
    QStringList paragraphs = instructions.split(u'\n');
    // Just the first paragraph that names the save button is replaced. If none does, the ending is
    // added as a last paragraph, so the locked instructions tell how the test ends in either case.
    const auto leaving = std::find_if(paragraphs.begin(), paragraphs.end(), [](const QString& paragraph) {
        return paragraph.contains(QString::fromUtf16(kSaveAndExit));
    });
    if (leaving == paragraphs.end())
        paragraphs.append(ending);
    else
        *leaving = ending;
    return paragraphs.join(u'\n');
}

} // namespace

// Builds the window without opening a database; that waits for run(), showEvent() or start(). The
// controls must exist before the skin is applied and before resetToStartPage(), which writes to
// many of them.
TestWindow::TestWindow(const widgetkit::Services& services, const QString& code, const QString& codeLabelText,
                       QWidget* parent)
    : QDialog(parent), m_services(services), m_code(code), m_codeLabelText(codeLabelText)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("صفحه اجراي تست")});
    buildWindow();
    widgetkit::applyCurrentSkin(this, m_services.folder);
    m_codeLabel->setText(m_codeLabelText);
    resetToStartPage();
}

TestWindow::~TestWindow()
{
    closeDatabase();
}

void TestWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    // Start page.
    m_startPage = new QWidget(this);
    auto* start = new QVBoxLayout(m_startPage);
    // The start page takes its title and instructions from the built-in content, so it can be
    // built with no database open. The items' texts come from the main database later, in
    // showItem().
    const InventoryContent& content = InventoryContent::builtIn();
    m_title = new QLabel(content.testTitle, m_startPage);
    m_title->setObjectName(QLatin1String(names::kTitle));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Kept apart from the label, because showLocked() rewrites the label for a locked run and
    // needs the unchanged text to put back afterwards.
    m_instructionsText = content.testInstructions;
    m_instructions = new QLabel(m_instructionsText, m_startPage);
    m_instructions->setObjectName(QLatin1String(names::kInstructions));
    m_instructions->setWordWrap(true);
    m_instructions->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    QFont instructionFont = m_instructions->font();
    instructionFont.setPointSize(14);
    m_instructions->setFont(instructionFont);
    m_instructions->setMargin(8);
    // Long instructions scroll instead of being cut off.
    auto* scroll = new QScrollArea(m_startPage);
    scroll->setWidget(m_instructions);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_startButton = widgetkit::namedButton(names::kStartButton, QStringLiteral("شروع"), m_startPage, QSize(110, 0));
    QFont big = m_startButton->font();
    big.setPointSize(14);
    m_startButton->setFont(big);
    m_startButton->setMinimumSize(160, 44);
    start->addWidget(m_title);
    start->addSpacing(12);
    start->addWidget(scroll, 1);
    start->addWidget(m_startButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_startPage, 1);

    // Item page.
    m_itemPage = new QWidget(this);
    auto* page = new QVBoxLayout(m_itemPage);
    page->setSpacing(12);

    m_particularsPanel = new QGroupBox(m_itemPage);
    m_particularsPanel->setObjectName(QLatin1String(names::kParticularsPanel));
    auto* particulars = new QGridLayout(m_particularsPanel);
    particulars->setHorizontalSpacing(8);
    m_codeLabel = widgetkit::fieldLabel(QString(), m_particularsPanel);
    m_codeLabel->setObjectName(QLatin1String(names::kCodeLabel));
    m_codeEdit = box(names::kCodeEdit, m_particularsPanel);
    m_codeEdit->setReadOnly(true);
    m_codeEdit->setLayoutDirection(Qt::LeftToRight);
    QLineEdit* firstName = box(names::kFirstNameEdit, m_particularsPanel);
    QLineEdit* lastName = box(names::kLastNameEdit, m_particularsPanel);
    QLineEdit* age = box(names::kAgeEdit, m_particularsPanel);
    age->setMaxLength(3);
    age->setLayoutDirection(Qt::LeftToRight);
    widgetkit::NumberOnlyFilter::install(age, *m_services.messages);
    QLineEdit* date = box(names::kDateEdit, m_particularsPanel);
    date->setLayoutDirection(Qt::LeftToRight);
    QLineEdit* time = box(names::kTimeEdit, m_particularsPanel);
    time->setLayoutDirection(Qt::LeftToRight);
    QComboBox* gender = list(names::kGenderList, vocab::genders(), m_particularsPanel);
    QComboBox* marital = list(names::kMaritalList, vocab::maritalStatuses(), m_particularsPanel);
    QComboBox* education = list(names::kEducationList, vocab::educations(), m_particularsPanel);
    // One row for each box, in the order of the grid. The last column says which field of the
    // record fills the box, so a new particular needs just its widget and a row here.
    const struct {
        QString label;
        QWidget* box;
        QString Demographics::*field; // none for the code, which the window is given
    } fields[] = {
        {QString(), m_codeEdit, nullptr},
        {QStringLiteral(" :نام"), firstName, &Demographics::firstName},
        {QStringLiteral(" :نام خانوادگي"), lastName, &Demographics::lastName},
        {QStringLiteral(" :جنس"), gender, &Demographics::gender},
        {QStringLiteral(" :سن"), age, &Demographics::age},
        {QStringLiteral(" :وضعيت تاهل"), marital, &Demographics::marital},
        {QStringLiteral(" :ميزان تحصيلات"), education, &Demographics::education},
        {QStringLiteral(" :تاريخ"), date, &Demographics::date},
        {QStringLiteral(" :ساعت"), time, &Demographics::time},
    };
    for (int i = 0; i < int(std::size(fields)); ++i) {
        QLabel* label =
            fields[i].box == m_codeEdit ? m_codeLabel : widgetkit::fieldLabel(fields[i].label, m_particularsPanel);
        widgetkit::captionFor(label, fields[i].box);
        // Three label and box pairs stand in each row. The age is entry 4: row 4 / 3 = 1, and 4 %
        // 3 = 1 puts its label in column 2 and its box in column 3. The box columns 1, 3 and 5
        // take the spare width.
        particulars->addWidget(label, i / 3, (i % 3) * 2);
        particulars->addWidget(fields[i].box, i / 3, (i % 3) * 2 + 1);
        particulars->setColumnStretch((i % 3) * 2 + 1, 1);
        // The code has no field in the record's particulars, so it stays out of this list and
        // fillParticulars() sets it separately.
        if (fields[i].field)
            m_particularBoxes.push_back({fields[i].box, fields[i].field});
        // The examinee sees their particulars but cannot change them, nor reach them with Tab.
        fields[i].box->setFocusPolicy(Qt::NoFocus);
        if (auto* line = qobject_cast<QLineEdit*>(fields[i].box))
            line->setReadOnly(true);
        else {
            fields[i].box->installEventFilter(this); // a list has no read-only mode: its keys and clicks are dropped
            fields[i].box->setProperty(widgetkit::AccessibleComboBox::kShowOnly, true);
        }
    }
    page->addWidget(m_particularsPanel);

    m_itemText = new QLabel(m_itemPage);
    m_itemText->setObjectName(QLatin1String(names::kItemText));
    m_itemText->setWordWrap(true);
    m_itemText->setAlignment(Qt::AlignCenter);
    m_itemText->setFrameShape(QFrame::StyledPanel);
    m_itemText->setMargin(16);
    QFont itemFont = m_itemText->font();
    itemFont.setPointSize(20);
    m_itemText->setFont(itemFont);
    // Room for four lines of the large font plus 40 pixels, of which the margin of 16 above and
    // below takes 32. Short items therefore do not make the text area shrink below that.
    m_itemText->setMinimumHeight(QFontMetrics(itemFont).lineSpacing() * 4 + 40);
    m_itemText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    page->addWidget(m_itemText, 1);

    m_answerPanel = new QGroupBox(m_itemPage);
    m_answerPanel->setObjectName(QLatin1String(names::kAnswerPanel));
    QFont answerFont = m_answerPanel->font();
    answerFont.setPointSize(16);
    m_answerPanel->setFont(answerFont);
    auto* answerRow = new QHBoxLayout(m_answerPanel);
    m_yesButton = new QRadioButton(QStringLiteral("بلي"), m_answerPanel);
    m_yesButton->setObjectName(QLatin1String(names::kYesButton));
    m_noButton = new QRadioButton(QStringLiteral("خير"), m_answerPanel);
    m_noButton->setObjectName(QLatin1String(names::kNoButton));
    // Two large choices that show plainly which one is taken, whatever the skin.
    m_answerPanel->setStyleSheet(QStringLiteral(
        "QRadioButton { padding: 8px 26px; min-width: 80px; border: 2px solid palette(mid); border-radius: 10px; }"
        "QRadioButton:checked { background-color: palette(highlight); border: 2px solid palette(text); }"
        "QRadioButton:focus { border-style: dashed; }"
        "QRadioButton::indicator { width: 18px; height: 18px; }"));
    m_answerChoices = new QButtonGroup(this);
    // The ids are what idClicked reports: 1 is turned into the yes answer below, the other id into
    // no.
    m_answerChoices->addButton(m_yesButton, 1);
    m_answerChoices->addButton(m_noButton, 2);
    auto* keys = new QLabel(QStringLiteral("کليد 1: بلي      کليد 2: خير"), m_answerPanel);
    keys->setObjectName(QLatin1String(names::kAnswerKeys));
    QFont small = keys->font();
    small.setPointSize(10);
    keys->setFont(small);
    m_currentAnswerEdit = box(names::kCurrentAnswerEdit, m_answerPanel);
    m_currentAnswerEdit->setMaxLength(1);
    // A hidden mirror of the shown item's answer, refreshed by showItem() and choose(). Saving
    // reads m_answers, not this box.
    m_currentAnswerEdit->hide();
    answerRow->addStretch();
    answerRow->addWidget(m_yesButton);
    answerRow->addSpacing(60);
    answerRow->addWidget(m_noButton);
    answerRow->addStretch();
    answerRow->addWidget(keys, 0, Qt::AlignBottom);
    page->addWidget(m_answerPanel);

    auto* navigation = new QHBoxLayout;
    m_backButton = widgetkit::namedButton(names::kBackButton, QStringLiteral("قبلي"), m_itemPage, QSize(110, 0));
    m_itemNumberEdit = box(names::kItemNumberEdit, m_itemPage);
    m_itemNumberEdit->setFixedWidth(70);
    m_itemNumberEdit->setAlignment(Qt::AlignCenter);
    m_itemNumberEdit->setLayoutDirection(Qt::LeftToRight);
    m_itemNumberEdit->setToolTip(QStringLiteral("شماره سؤال"));
    m_itemNumberEdit->setAccessibleName(QStringLiteral("شماره سؤال"));
    m_itemNumberEdit->setAccessibleDescription(
        QStringLiteral("شماره سؤالي را بنويسيد و Enter بزنيد تا آن سؤال نشان داده شود"));
    widgetkit::NumberOnlyFilter::install(m_itemNumberEdit, *m_services.messages);
    // Watches before the digit filter: Enter hands the keys back to the answers.
    m_itemNumberEdit->installEventFilter(this);
    m_nextButton = widgetkit::namedButton(names::kNextButton, QStringLiteral("بعدي"), m_itemPage, QSize(110, 0));
    // An Enter that no control takes reaches QDialog, which presses the default button, so it
    // works as Next. The start page, the number box and the PIN box each catch Enter earlier for
    // their own use.
    m_nextButton->setDefault(true);
    m_answered = new QLabel(m_itemPage);
    m_answered->setObjectName(QLatin1String(names::kAnsweredCount));
    m_saveAndExitButton =
        widgetkit::namedButton(names::kSaveAndExitButton, QString::fromUtf16(kSaveAndExit), m_itemPage, QSize(110, 0));
    for (QPushButton* b : {m_backButton, m_nextButton, m_saveAndExitButton})
        b->setMinimumHeight(36);
    navigation->addWidget(m_backButton);
    navigation->addWidget(m_itemNumberEdit);
    navigation->addWidget(m_nextButton);
    navigation->addSpacing(24);
    navigation->addWidget(m_answered);
    navigation->addStretch();
    navigation->addWidget(m_saveAndExitButton);
    page->addLayout(navigation);
    layout->addWidget(m_itemPage, 1);

    setMinimumSize(860, 640);

    connect(m_startButton, &QPushButton::clicked, this, &TestWindow::start);
    // textChanged also fires when the program sets the text, unlike textEdited. Next, Back and
    // start() depend on that: they just set a number and this slot shows the item.
    connect(m_itemNumberEdit, &QLineEdit::textChanged, this, &TestWindow::itemNumberChanged);
    // idClicked comes from a click, by mouse or by click(), and not from setChecked(). showItem()
    // can therefore set the buttons without the shown answer being taken for a new choice.
    connect(m_answerChoices, &QButtonGroup::idClicked, this,
            [this](int id) { choose(id == 1 ? answers::kYes : answers::kNo); });
    connect(m_nextButton, &QPushButton::clicked, this, &TestWindow::next);
    connect(m_backButton, &QPushButton::clicked, this, &TestWindow::back);
    connect(m_saveAndExitButton, &QPushButton::clicked, this, &TestWindow::saveAndExit);

    // The PIN controls have to exist before the descriptions are given out, because the list below
    // names them.
    buildPinPanel();

    widgetkit::describeControls(
        this, {
                  {names::kStartButton, QStringLiteral("آزمون را از سؤال 1 آغاز مي كند")},
                  {names::kCodeEdit, QStringLiteral("كد آزمودني اي كه به آزمون پاسخ مي دهد، فقط خواندني")},
                  {names::kFirstNameEdit, QStringLiteral("نام آزمودني، فقط خواندني")},
                  {names::kLastNameEdit, QStringLiteral("نام خانوادگي آزمودني، فقط خواندني")},
                  {names::kAgeEdit, QStringLiteral("سن آزمودني، فقط خواندني")},
                  {names::kDateEdit, QStringLiteral("تاريخ ثبت نام آزمودني، فقط خواندني")},
                  {names::kTimeEdit, QStringLiteral("ساعت ثبت نام آزمودني، فقط خواندني")},
                  {names::kGenderList, QStringLiteral("جنس آزمودني، فقط براي نمايش")},
                  {names::kMaritalList, QStringLiteral("وضعيت تاهل آزمودني، فقط براي نمايش")},
                  {names::kEducationList, QStringLiteral("ميزان تحصيلات آزمودني، فقط براي نمايش")},
                  {names::kYesButton, QStringLiteral("پاسخ بلي به اين سؤال؛ كليد 1")},
                  {names::kNoButton, QStringLiteral("پاسخ خير به اين سؤال؛ كليد 2")},
                  {names::kBackButton, QStringLiteral("سؤال پيش از اين را نشان مي دهد")},
                  {names::kNextButton, QStringLiteral("پاسخ را ذخيره مي كند و سؤال بعد را نشان مي دهد")},
                  {names::kPinEdit, QStringLiteral("رمز درمانگر براي پايان دادن به آزمون قفل شده")},
                  {names::kPinLeaveButton, QStringLiteral("با رمز نوشته شده آزمون را پايان مي دهد و مي بندد")},
                  {names::kPinBackButton, QStringLiteral("رمز را رها مي كند و آزمون ادامه مي يابد")},
                  {names::kSaveAndExitButton, saveAndExitDescription(false)},
              });
}

// Builds the panel once and leaves it hidden; askForPin() shows it. It is a child of the window
// rather than a dialog of its own, so the two pages beneath have to be disabled while it is open.
void TestWindow::buildPinPanel()
{
    // Over the middle of the locked screen; what is under it cannot be used meanwhile.
    m_pinPanel = widgetkit::floatingHelpPanel(this);
    m_pinPanel->setObjectName(QLatin1String(names::kPinPanel));
    // Relies on floatingHelpPanel() giving its panel a QVBoxLayout. With another kind of layout
    // there, this unchecked cast would be invalid.
    auto* layout = static_cast<QVBoxLayout*>(m_pinPanel->layout());
    layout->setSpacing(10);
    m_pinPrompt = new QLabel(QStringLiteral("براي پايان آزمون و خروج، درمانگر رمز خود را وارد كند:"), m_pinPanel);
    m_pinPrompt->setObjectName(QLatin1String(names::kPinPrompt));
    m_pinPrompt->setWordWrap(true);
    m_pinEdit = box(names::kPinEdit, m_pinPanel);
    m_pinEdit->setEchoMode(QLineEdit::Password);
    m_pinEdit->setLayoutDirection(Qt::LeftToRight);
    m_pinEdit->setContextMenuPolicy(Qt::NoContextMenu);
    widgetkit::captionFor(m_pinPrompt, m_pinEdit);
    m_pinEdit->setAccessibleName(QStringLiteral("رمز درمانگر"));
    // Enter tries the PIN; it must not reach the window, where it would press Next.
    m_pinEdit->installEventFilter(this);
    m_pinMessage = new QLabel(m_pinPanel);
    m_pinMessage->setObjectName(QLatin1String(names::kPinMessage));
    m_pinMessage->setWordWrap(true);
    m_pinMessage->setTextFormat(Qt::PlainText);
    m_pinMessage->setAccessibleName(QStringLiteral("پيام رمز"));
    m_pinLeaveButton =
        widgetkit::namedButton(names::kPinLeaveButton, QStringLiteral("خروج"), m_pinPanel, QSize(110, 0));
    m_pinBackButton =
        widgetkit::namedButton(names::kPinBackButton, QStringLiteral("بازگشت به آزمون"), m_pinPanel, QSize(110, 0));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pinLeaveButton);
    buttons->addWidget(m_pinBackButton);
    buttons->addStretch();
    layout->addWidget(m_pinPrompt);
    layout->addWidget(m_pinEdit);
    layout->addWidget(m_pinMessage);
    layout->addLayout(buttons);
    m_pinPanel->hide();

    // Runs while a wrong PIN is being waited out. tryPin() disables the PIN box and the leave
    // button and starts it; when it fires, both work again and the focus returns to the box.
    m_pinWait = new QTimer(this);
    m_pinWait->setSingleShot(true);
    connect(m_pinWait, &QTimer::timeout, this, [this] {
        m_pinEdit->setEnabled(true);
        m_pinLeaveButton->setEnabled(true);
        m_pinEdit->setFocus(Qt::OtherFocusReason);
    });
    connect(m_pinLeaveButton, &QPushButton::clicked, this, &TestWindow::tryPin);
    connect(m_pinBackButton, &QPushButton::clicked, this, &TestWindow::closePinPanel);
}

// ---------------------------------------------------------------------------
// Opening and closing

bool TestWindow::openExaminee()
{
    // Databases left from an earlier opening are dropped first, so the record is read through new
    // connections.
    closeDatabase();
    QString error;
    // The three databases are taken together or not at all: a failed open is replaced by an empty
    // set. Afterwards a null main database is the sign, here and in the other methods, that
    // nothing is open.
    if (!m_databases.open(m_services.folder,
                          ProgramDatabases::Main | ProgramDatabases::Settings | ProgramDatabases::Examinees, &error))
        m_databases = ProgramDatabases();
    std::optional<ExamineeRecord> record;
    if (m_databases.main)
        record = loadExaminee(*examinee(), m_code);
    // Two failures end here. If the databases did not open, the message is the error from open();
    // if they did but the record was not read, it names the code. Either way everything is closed
    // again before returning.
    if (!record) {
        m_services.messages->show(
            Message::waiting(QStringLiteral("Error"),
                             m_databases.main ? QStringLiteral("آزمودني با کد %1 خوانده نشد.").arg(m_code) : error,
                             MessageIcon::Warning));
        closeDatabase();
        return false;
    }
    m_record = *record;
    m_answers = m_record.answers;
    // The answers have just been read, so none of them waits to be stored. Marks left from an
    // earlier run would write this record's values back as if they had been chosen.
    m_pending.fill(false);
    fillParticulars();
    updateCount();
    // Read afresh for every run: the clinician may have chosen or dropped the lock since.
    showLocked(testLocks(*m_databases.settings));
    return true;
}

// Puts the whole window into its locked or ordinary state and clears what belongs to one run: the
// permission to leave, the count of wrong PINs and a wait still going on. openExaminee() calls it
// with the stored setting, done() with false once the window is hidden.
void TestWindow::showLocked(bool locked)
{
    m_locked = locked;
    m_leaving = false;
    m_wrongPins = 0;
    m_pinWait->stop();
    m_pinEdit->setEnabled(true);
    m_pinLeaveButton->setEnabled(true);
    // A window's flags change only while it is hidden (run() decides before it shows).
    if (!isVisible() && bool(windowFlags() & Qt::WindowStaysOnTopHint) != locked)
        setWindowFlag(Qt::WindowStaysOnTopHint, locked);
    // Just the full screen bit is changed; the other state bits stay as they are. showEvent() sets
    // it again for a locked run.
    setWindowState(locked ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
    // The examinee sees no particulars, their own or anyone's; the title names no one either way.
    if (locked)
        m_particularsPanel->hide();
    m_saveAndExitButton->setText(QString::fromUtf16(locked ? kEndTest : kSaveAndExit));
    m_instructions->setText(locked ? lockedInstructions(m_instructionsText) : m_instructionsText);
    m_saveAndExitButton->setAccessibleDescription(saveAndExitDescription(locked));
    closePinPanel();
}

// Also leaves the main database null, which showEvent() and start() take as the sign to open and
// read again.
void TestWindow::closeDatabase()
{
    // Nothing stays connected to the main database while the window is closed (backups copy it).
    m_databases = ProgramDatabases();
}

// Opens before showing, so a failure returns Rejected with nothing but the message seen. It also
// lets showLocked() change the window flags while the window is still hidden.
int TestWindow::run()
{
    if (!openExaminee())
        return QDialog::Rejected;
    return widgetkit::runModal(m_services, *this);
}

// After run() the databases are open already and nothing is read here; the reading serves a window
// shown in another way. If it fails, the reject is queued, so the window closes after this event
// has been handled and not in the middle of being shown.
void TestWindow::showEvent(QShowEvent* event)
{
    // The rows are read whenever the window is shown, so it always starts from what is stored.
    if (!m_databases.main && !openExaminee())
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    QDialog::showEvent(event);
    // After the window was placed as every window is, which takes it out of full screen.
    if (m_locked)
        setWindowState(windowState() | Qt::WindowFullScreen);
}

// Runs at each successful opening, so a window used again shows the record just read. The member
// pointer in each entry picks the field for its box.
void TestWindow::fillParticulars()
{
    m_codeEdit->setText(m_code);
    for (const ParticularBox& b : m_particularBoxes)
        showInBox(b.box, m_record.person.*b.field);
}

void TestWindow::resetToStartPage()
{
    // Cleared before the number box is touched: itemNumberChanged() ignores changes while
    // m_answering is false, so the 0 set below shows no item.
    m_answering = false;
    m_itemPage->hide();
    m_startPage->show();
    m_startButton->show();
    // 0 means that no item is on screen, and choose() refuses an answer then.
    m_shownItem = 0;
    m_itemText->clear();
    setItemNumber(0);
    m_answerPanel->setTitle(QString());
    setOptions(QString());
}

void TestWindow::start()
{
    if (!m_databases.main && !openExaminee())
        return;
    m_startPage->hide();
    m_itemPage->show();
    m_particularsPanel->setVisible(!m_locked);
    // Has to be set before the number changes below, or itemNumberChanged() would ignore them and
    // the item page would stay empty.
    m_answering = true;
    focusAnswers();
    // Item 1, even when the number box already says 1.
    setItemNumber(0);
    // Setting a text the box already holds emits no signal. The 0 before it is ignored by
    // itemNumberChanged(), and the step from 0 to 1 then counts as a change and shows item 1.
    setItemNumber(1);
}

int TestWindow::answeredCount() const
{
    // Counted from the answers in memory, so choices that are still waiting to be stored are
    // included. Spaces around an answer do not affect the test.
    int count = 0;
    for (const QString& a : m_answers)
        count += answers::isUnanswered(a.trimmed()) ? 0 : 1;
    return count;
}

void TestWindow::updateCount()
{
    m_answered->setText(QStringLiteral("پاسخ داده شده: %1 از %2").arg(answeredCount()).arg(kItems));
}

// ---------------------------------------------------------------------------
// Items

int TestWindow::itemNumber() const
{
    // Gives 0 for a text that is no number or lies outside 0 to kItems. Callers can pass the
    // result on as it is: 0 leaves storeAnswers() with just the items already marked.
    bool ok = false;
    const long long n = m_itemNumberEdit->text().toLongLong(&ok);
    return ok && n >= 0 && n <= kItems ? int(n) : 0;
}

void TestWindow::setItemNumber(long long number)
{
    m_itemNumberEdit->setText(QString::number(number));
}

// Shows the item whose number the box holds, whoever put it there. Typing 120 passes through 1, 12
// and 120, and each of these items is shown in turn. Numbers out of range are corrected by setting
// the box again, which calls this slot once more from inside itself; the outer call then returns
// without showing anything.
void TestWindow::itemNumberChanged(const QString& text)
{
    if (!m_answering)
        return;
    if (text.isEmpty()) {
        m_itemText->clear();
        // An emptied box becomes 1 at once, and the nested call shows item 1.
        setItemNumber(1);
        return;
    }
    bool ok = false;
    // A number too long for the type leaves ok false. The test below treats that like any number
    // past the end and goes to the last item.
    const long long number = text.toLongLong(&ok);
    // Digits only reach the box, so a number that does not fit is simply a very large one.
    if (!ok || number > kItems) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("پايان")));
        setItemNumber(kItems);
        return;
    }
    // Comes from Back pressed while the box says 0, which sets -1.
    if (number < 0) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("شروع")));
        setItemNumber(1);
        return;
    }
    if (number == 0)
        return; // the screen keeps what it shows
    // Equal when the end was overrun: Next on item 175 sets 176, which is put back to 175 while
    // 175 is still shown. No item is being left then, so nothing is stored here.
    if (int(number) != m_shownItem) {
        // A jump typed into the box leaves the item on screen: its choice is kept, never dropped.
        QString error;
        // A failure does not stop the jump. The answer stays in m_answers with its mark, and the
        // next storePending() tries it again.
        if (!storePending(&error)) {
            m_services.messages->show(Message::waiting(
                QStringLiteral("پيام ذخيره"),
                QStringLiteral("پاسخ سؤال قبلي ذخيره نشد؛ پاسخ در اين صفحه نگه داشته مي شود و با رفتن به سؤال "
                               "بعدي دوباره ذخيره مي شود.") +
                    u'\n' + error,
                MessageIcon::Warning));
        }
    }
    showItem(int(number));
}

void TestWindow::showItem(int item)
{
    // Expects an item from 1 to kItems, since the answer is looked up at item - 1 without a check.
    // itemNumberChanged() has ruled out other numbers before it calls.
    m_shownItem = item;
    const QString& answer = m_answers[size_t(item - 1)];
    m_currentAnswerEdit->setText(answer);
    setOptions(answer);
    m_answerPanel->setTitle(QString::number(item));
    // Without a database, or when no text is found for the item, the area is left empty.
    m_itemText->setText(m_databases.main ? itemText(*m_databases.main, item).value_or(QString()) : QString());
}

void TestWindow::setOptions(const QString& answer)
{
    // An unchecked pair needs the group to let go of its choice for a moment.
    m_answerChoices->setExclusive(false);
    // An answer that is neither yes nor no leaves both buttons unchecked.
    m_yesButton->setChecked(answer == answers::kYes);
    m_noButton->setChecked(answer == answers::kNo);
    m_answerChoices->setExclusive(true);
}

// Takes an answer from a click or from the keys 1 and 2. It goes into memory and is marked; on an
// unlocked screen it is written when the item is left or the test ends.
void TestWindow::choose(const QString& answer)
{
    if (!m_answering || m_shownItem < 1)
        return;
    // Uses the item on screen and not the number in the box. The two differ when the box says 0,
    // for example after Back on item 1, where item 1 stays visible.
    m_answers[size_t(m_shownItem - 1)] = answer;
    m_pending[size_t(m_shownItem - 1)] = true;
    m_currentAnswerEdit->setText(answer);
    setOptions(answer);
    updateCount();
    // On the locked screen nobody may be there to press Save: each choice is stored at once, so a
    // power cut loses nothing.
    if (m_locked)
        storeAnswers(0);
}

// Writes the marked items and returns true when none is left waiting. One failure does not stop
// the others: with items 3, 7 and 9 marked and 7 failing, 3 and 9 are stored, 7 keeps its mark and
// the result is false.
bool TestWindow::storePending(QString* error)
{
    if (!m_databases.main) {
        if (error)
            *error = QStringLiteral("no database");
        // With no database nothing can be written, which counts as success when nothing is marked.
        return !std::count(m_pending.begin(), m_pending.end(), true);
    }
    bool ok = true;
    for (int i = 0; i < kItems; ++i) {
        if (!m_pending[size_t(i)])
            continue;
        QString failure;
        // Items are numbered from 1 and the arrays from 0, so the entry at index 0 is stored as
        // item 1.
        if (storeAnswer(*examinee(), m_code, i + 1, m_answers[size_t(i)], AnswerWay::OnScreenTest, &failure)) {
            m_answers[size_t(i)] = m_answers[size_t(i)].trimmed();
            // The mark goes only after a successful write, so a failed answer is tried again by
            // whichever call comes next.
            m_pending[size_t(i)] = false;
        } else if (ok) {
            // The caller gets the first failure; later ones in the same pass do not replace it.
            ok = false;
            if (error)
                *error = failure;
        }
    }
    return ok;
}

// Stores and reports failure to the user, unlike storePending(), which leaves that to its caller.
// The item being left is marked even if nothing was chosen on it, so Next on an unchanged item 5
// writes item 5 again. Callers that leave no item pass 0.
bool TestWindow::storeAnswers(int leaving)
{
    if (answers::isValidItem(leaving))
        m_pending[size_t(leaving - 1)] = true;
    QString error;
    if (storePending(&error))
        return true;
    m_services.messages->show(
        Message::waiting(QStringLiteral("پيام ذخيره"),
                         QStringLiteral("پاسخ ذخيره نشد. پاسخ روي صفحه مانده است؛ دوباره امتحان کنيد.") + u'\n' + error,
                         MessageIcon::Warning));
    return false;
}

void TestWindow::next()
{
    // Storing can stop at a message. With the button off, another press cannot start a second step
    // before this one has ended.
    m_nextButton->setEnabled(false);
    const int number = itemNumber();
    // The step is taken just when everything was stored; otherwise the item stays on screen to be
    // tried again. On the last item the number goes one too far, and itemNumberChanged() says so
    // and brings it back.
    if (storeAnswers(number))
        setItemNumber(number + 1);
    m_nextButton->setEnabled(true);
}

void TestWindow::back()
{
    m_backButton->setEnabled(false);
    const int number = itemNumber();
    // From item 1 this sets 0, which leaves item 1 on screen. Pressed once more it sets -1, and
    // itemNumberChanged() shows its start message and returns to 1.
    if (storeAnswers(number))
        setItemNumber(number - 1);
    m_backButton->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Leaving

bool TestWindow::finish()
{
    // On the start page nothing has been chosen yet, so the window may close without storing.
    if (!m_answering)
        return true;
    QString error;
    // The item on screen is marked as if it were being left with Next.
    if (answers::isValidItem(itemNumber()))
        m_pending[size_t(itemNumber() - 1)] = true;
    if (storePending(&error))
        return true;
    // Leaving would lose what was chosen; the user decides, and Enter keeps it.
    return widgetkit::mayLeaveUnsaved(*m_services.messages,
                                      QStringLiteral("پاسخ ها ذخيره نشد:") + u'\n' + error + u'\n' +
                                          QStringLiteral("آيا دوباره ذخيره شوند؟"),
                                      [this] { return storeAnswers(0); });
}

// Ends an unlocked test directly. On a locked screen it opens the PIN panel instead, and tryPin()
// does the rest once the PIN is right.
void TestWindow::saveAndExit()
{
    if (m_locked && !m_leaving) {
        // Whatever happens next, what was chosen is stored now; leaving takes the clinician.
        QString error;
        // A failure is not shown at this point. The answers keep their marks, and finish() stores
        // them again, asking about a failure, after the PIN has been accepted.
        storePending(&error);
        askForPin();
        return;
    }
    if (!finish())
        return;
    m_particularsPanel->hide();
    accept();
}

// accept() and reject() both end here, so this one test keeps a locked window open whichever of
// them was called. tryPin() sets m_leaving before it accepts, which lets the call through.
void TestWindow::done(int result)
{
    if (m_locked && !m_leaving) {
        askForPin();
        return;
    }
    QDialog::done(result);
    // Must follow QDialog::done(), which hides the window: showLocked() drops the stay-on-top flag
    // only while the window is hidden. It also clears m_leaving, so the next locked run asks for
    // the PIN again.
    showLocked(false);
    closeDatabase();
    // Shown again, the window starts from its start page with what is stored.
    resetToStartPage();
}

void TestWindow::closeEvent(QCloseEvent* event)
{
    // The frame's close button and Alt+F4 do not leave the locked screen.
    if (m_locked && !m_leaving) {
        event->ignore();
        askForPin();
        return;
    }
    // The close button keeps the current choice and the particulars too: nothing typed is dropped.
    if (!finish()) {
        event->ignore();
        return;
    }
    // QDialog answers the close by calling reject(), which leads to done() and its clean-up. The
    // answers have been dealt with by finish() before that.
    QDialog::closeEvent(event);
}

// Watches three kinds of control: the PIN box for Enter, the particulars lists to drop input, and
// the number box for selection and Enter. Returning true ends the event here; false lets the
// control handle it as usual.
bool TestWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pinEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                tryPin();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched != m_itemNumberEdit) {
        // The lists of the particulars are the combo boxes this filter is installed on. Presses,
        // the wheel and keys are swallowed, so the shown value cannot be changed; painting and
        // other events go through.
        if (qobject_cast<QComboBox*>(watched)) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
                return true;
            default:
                break;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A click means a number is about to be typed: the digits replace the one shown.
        m_itemNumberEdit->selectAll();
        break;
    case QEvent::FocusIn: {
        // With the number selected, the first digit typed replaces it instead of being added: 3
        // typed over a shown 12 gives 3 and not 123.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_itemNumberEdit->selectAll();
        break;
    }
    case QEvent::KeyPress:
        return itemNumberKey(static_cast<QKeyEvent*>(event));
    default:
        break;
    }
    return false;
}

bool TestWindow::itemNumberKey(QKeyEvent* key)
{
    if (!m_answering)
        return false;
    // Digits typed here are a number, never an answer. The item typed is on screen already: Enter
    // ends the typing and hands the keys back to the answers, it does not press Next.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Returning true after this keeps Enter from travelling on to the window, where it would
        // press the default button.
        focusAnswers();
        return true;
    }
    return false;
}

void TestWindow::focusAnswers()
{
    // The focus goes to the choice already taken, or to yes when there is none. It does not choose
    // anything by itself.
    QAbstractButton* choice = m_answerChoices->checkedButton();
    (choice ? choice : m_yesButton)->setFocus(Qt::OtherFocusReason);
}

// Receives the keys that the focused control did not use. Escape is handled before QDialog sees
// it, because QDialog would reject at once; here it goes through the save button during the test
// and rejects only from the start page.
void TestWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // On the locked screen Esc leaves nothing; from the PIN it goes back to the test.
        if (m_locked) {
            // Does nothing when the panel is not open, so Escape then has no effect on a locked
            // screen.
            closePinPanel();
            return;
        }
        if (m_answering)
            m_saveAndExitButton->click();
        else
            reject();
        return;
    }
    // On the start page Enter starts, as the examinee reading the instructions expects.
    if (!m_answering && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_startButton->click();
        return;
    }
    // 1 and 2 answer yes and no wherever they would not be typed into a box.
    if (m_answering && event->modifiers() == Qt::NoModifier) {
        // The typed character is compared, not the key code, after normalizeDigits() has been
        // applied to it. A combination such as Ctrl+1 is not an answer, since modifiers were ruled
        // out above.
        const QString key = normalizeDigits(event->text());
        if (key == u"1" || key == u"2") {
            (key == u"1" ? m_yesButton : m_noButton)->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace velor::capture

// ---------------------------------------------------------------------------
// The locked screen

namespace velor::capture {

// Opens the PIN panel over the window with an empty box and no message. It can be called while the
// panel is open already, as when the window is closed a second time; the panel is then just
// emptied and raised again.
void TestWindow::askForPin()
{
    widgetkit::centreInWindow(m_pinPanel, QSize(460, 220));
    m_pinEdit->clear();
    m_pinMessage->clear();
    // Both pages are disabled, since either may be the one showing. The panel belongs to the
    // window and not to a page, so it stays usable.
    m_startPage->setEnabled(false);
    m_itemPage->setEnabled(false);
    m_pinPanel->show();
    m_pinPanel->raise();
    // After a wrong PIN the box can still be disabled. Closing the panel and opening it again does
    // not end the wait; the timer gives the focus when it fires.
    if (m_pinEdit->isEnabled())
        m_pinEdit->setFocus(Qt::OtherFocusReason);
}

void TestWindow::closePinPanel()
{
    // isHidden() tells whether the panel itself was hidden, whatever the window's state.
    // isVisible() would be false as soon as the window is hidden, and a panel still open would
    // then be missed and the pages left disabled.
    if (!m_pinPanel || m_pinPanel->isHidden())
        return;
    m_pinEdit->clear();
    m_pinPanel->hide();
    m_startPage->setEnabled(true);
    m_itemPage->setEnabled(true);
    if (m_answering)
        focusAnswers();
    else
        m_startButton->setFocus(Qt::OtherFocusReason);
}

// Checks the typed PIN and, if it is right, stores the answers and closes the window. The leave
// button and Enter in the PIN box both lead here.
void TestWindow::tryPin()
{
    if (!m_locked || !m_pinEdit->isEnabled())
        return;
    const QString typed = m_pinEdit->text();
    // Emptied before the check, so the box is blank for the next try whatever the result.
    m_pinEdit->clear();
    // With no settings database there is nothing to compare with, and the try counts as a wrong
    // one.
    if (!m_databases.settings || !checkClinicianPin(*m_databases.settings, typed)) {
        ++m_wrongPins;
        // The wait depends on how many wrong tries this run has seen. With 0 the box stays usable
        // at once; a wait of 5000 ms is announced as 5 seconds.
        const int waitMs = waitAfterWrongPinMs(m_wrongPins);
        QString text = QStringLiteral("رمز درست نيست.");
        if (waitMs > 0) {
            // Guessing takes long: each wrong try in a row makes the next one wait longer.
            text += u' ' + QStringLiteral("%1 ثانيه ديگر دوباره امتحان كنيد.").arg(waitMs / 1000);
            m_pinEdit->setEnabled(false);
            m_pinLeaveButton->setEnabled(false);
            m_pinWait->start(waitMs);
            // The box and the leave button are off now, so the focus goes to the button that still
            // works and the test can be continued during the wait.
            m_pinBackButton->setFocus(Qt::OtherFocusReason);
        }
        m_pinMessage->setText(text);
        return;
    }
    // Set before finish() and accept(). Without it done() would ask for the PIN again, and
    // changeEvent() would go on pulling the window to the front.
    m_leaving = true;
    m_pinPanel->hide();
    m_startPage->setEnabled(true);
    m_itemPage->setEnabled(true);
    if (!finish()) {
        // An answer could not be stored and the clinician chose to stay: still locked.
        m_leaving = false;
        return;
    }
    m_particularsPanel->hide();
    accept();
}

// Keeps a locked window in front. Losing the activation or being minimised is answered from a
// timer of 0 ms, so the window acts after the current change has been handled and not from within
// it.
void TestWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (!m_locked || m_leaving || !isVisible())
        return;
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        QTimer::singleShot(0, this, &TestWindow::takeFocusBack);
    else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowFullScreen | Qt::WindowActive); });
}

// Checks everything again, because the state may have changed between the timer's start and this
// call: the PIN may have been accepted, or the window may be active once more.
void TestWindow::takeFocusBack()
{
    if (!m_locked || m_leaving || !isVisible() || isActiveWindow())
        return;
    // A message of this window (a failed save) is the examinee's to read: it keeps the focus.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return;
    // Takes away the minimised bit and sets full screen before raising, since a minimised window
    // would not come into view by being raised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    raise();
    activateWindow();
}

void TestWindow::resizeEvent(QResizeEvent* event)
{
    // The panel is placed by position and not by a layout, so it has to be centred again when the
    // window changes size. The size is the one askForPin() uses, and the two should be changed
    // together.
    QDialog::resizeEvent(event);
    if (m_pinPanel && m_pinPanel->isVisible())
        widgetkit::centreInWindow(m_pinPanel, QSize(460, 220));
}

} // namespace velor::capture
