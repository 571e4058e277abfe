#include "capture/ui/test_window.h"

#include "common/digits.h"
#include "common/messages.h"
#include "content/inventory_content.h"
#include "storage/answer_encoding.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/examinee.h"
#include "storage/examinee_database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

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
#include <QVBoxLayout>
#include <algorithm>

namespace velor::capture {

namespace {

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
    c->setCurrentIndex(-1);
    // The chosen text stands at the right, away from the arrow, like the text boxes' text.
    widgetkit::alignPersian(c);
    return c;
}

// Shows a stored text in a list of fixed texts; a text that is not in the list is shown as it is
// and kept, never replaced by another one.
void showInList(QComboBox* list, const QString& text)
{
    int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !text.isEmpty()) {
        list->addItem(text);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

QString listText(const QComboBox* list)
{
    return list->currentIndex() < 0 ? QString() : list->currentText();
}

} // namespace

TestWindow::TestWindow(const widgetkit::Services& services, const QString& code, const QString& codeLabelText,
                       QWidget* parent)
    : QDialog(parent), m_services(services), m_code(code), m_codeLabelText(codeLabelText)
{
    widgetkit::startWindow(*this, {"FrmTest", QStringLiteral("صفحه اجراي تست")});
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
    const InventoryContent& content = InventoryContent::builtIn();
    m_title = new QLabel(content.testTitle, m_startPage);
    m_title->setObjectName(QStringLiteral("SkinLabel3"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_instructions = new QLabel(content.testInstructions, m_startPage);
    m_instructions->setObjectName(QStringLiteral("SkinLabel4"));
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
    m_command1 = widgetkit::namedButton("Command1", QStringLiteral("شروع"), m_startPage, QSize(110, 0));
    QFont big = m_command1->font();
    big.setPointSize(14);
    m_command1->setFont(big);
    m_command1->setMinimumSize(160, 44);
    start->addWidget(m_title);
    start->addSpacing(12);
    start->addWidget(scroll, 1);
    start->addWidget(m_command1, 0, Qt::AlignHCenter);
    layout->addWidget(m_startPage, 1);

    // Item page.
    m_itemPage = new QWidget(this);
    auto* page = new QVBoxLayout(m_itemPage);
    page->setSpacing(12);

    m_frame1 = new QGroupBox(m_itemPage);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto* details = new QGridLayout(m_frame1);
    details->setHorizontalSpacing(8);
    m_codeLabel = widgetkit::fieldLabel(QString(), m_frame1);
    m_codeLabel->setObjectName(QStringLiteral("lblCode"));
    m_text1 = box("Text1", m_frame1);
    m_text1->setReadOnly(true);
    m_text1->setLayoutDirection(Qt::LeftToRight);
    m_text3 = box("Text3", m_frame1);
    m_text4 = box("Text4", m_frame1);
    m_text5 = box("Text5", m_frame1);
    m_text5->setMaxLength(3);
    m_text5->setLayoutDirection(Qt::LeftToRight);
    widgetkit::NumberOnlyFilter::install(m_text5, *m_services.messages);
    m_text8 = box("Text8", m_frame1);
    m_text8->setLayoutDirection(Qt::LeftToRight);
    m_text9 = box("Text9", m_frame1);
    m_text9->setLayoutDirection(Qt::LeftToRight);
    m_combo2 = list("Combo2", vocab::genders(), m_frame1);
    m_combo1 = list("Combo1", vocab::maritalStatuses(), m_frame1);
    m_combo5 = list("Combo5", vocab::educations(), m_frame1);
    const struct {
        QString label;
        QWidget* field;
    } fields[] = {
        {QString(), m_text1},
        {QStringLiteral(" :نام"), m_text3},
        {QStringLiteral(" :نام خانوادگي"), m_text4},
        {QStringLiteral(" :جنس"), m_combo2},
        {QStringLiteral(" :سن"), m_text5},
        {QStringLiteral(" :وضعيت تاهل"), m_combo1},
        {QStringLiteral(" :ميزان تحصيلات"), m_combo5},
        {QStringLiteral(" :تاريخ"), m_text8},
        {QStringLiteral(" :ساعت"), m_text9},
    };
    for (int i = 0; i < int(std::size(fields)); ++i) {
        QLabel* label = fields[i].field == m_text1 ? m_codeLabel : widgetkit::fieldLabel(fields[i].label, m_frame1);
        widgetkit::captionFor(label, fields[i].field);
        details->addWidget(label, i / 3, (i % 3) * 2);
        details->addWidget(fields[i].field, i / 3, (i % 3) * 2 + 1);
        details->setColumnStretch((i % 3) * 2 + 1, 1);
    }
    page->addWidget(m_frame1);

    m_itemText = new QLabel(m_itemPage);
    m_itemText->setObjectName(QStringLiteral("SkinLbl5"));
    m_itemText->setWordWrap(true);
    m_itemText->setAlignment(Qt::AlignCenter);
    m_itemText->setFrameShape(QFrame::StyledPanel);
    m_itemText->setMargin(16);
    QFont itemFont = m_itemText->font();
    itemFont.setPointSize(20);
    m_itemText->setFont(itemFont);
    m_itemText->setMinimumHeight(QFontMetrics(itemFont).lineSpacing() * 4 + 40);
    m_itemText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    page->addWidget(m_itemText, 1);

    m_frame2 = new QGroupBox(m_itemPage);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    QFont answerFont = m_frame2->font();
    answerFont.setPointSize(16);
    m_frame2->setFont(answerFont);
    auto* answerRow = new QHBoxLayout(m_frame2);
    m_option1 = new QRadioButton(QStringLiteral("بلي"), m_frame2);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option2 = new QRadioButton(QStringLiteral("خير"), m_frame2);
    m_option2->setObjectName(QStringLiteral("Option2"));
    // Two large choices that show plainly which one is taken, whatever the skin.
    m_frame2->setStyleSheet(QStringLiteral(
        "QRadioButton { padding: 8px 26px; min-width: 80px; border: 2px solid palette(mid); border-radius: 10px; }"
        "QRadioButton:checked { background-color: palette(highlight); border: 2px solid palette(text); }"
        "QRadioButton:focus { border-style: dashed; }"
        "QRadioButton::indicator { width: 18px; height: 18px; }"));
    m_options = new QButtonGroup(this);
    m_options->addButton(m_option1, 1);
    m_options->addButton(m_option2, 2);
    auto* keys = new QLabel(QStringLiteral("کليد 1: بلي      کليد 2: خير"), m_frame2);
    keys->setObjectName(QStringLiteral("lblKeys"));
    QFont small = keys->font();
    small.setPointSize(10);
    keys->setFont(small);
    m_text12 = box("Text12", m_frame2);
    m_text12->setMaxLength(1);
    m_text12->hide();
    answerRow->addStretch();
    answerRow->addWidget(m_option1);
    answerRow->addSpacing(60);
    answerRow->addWidget(m_option2);
    answerRow->addStretch();
    answerRow->addWidget(keys, 0, Qt::AlignBottom);
    page->addWidget(m_frame2);

    auto* navigation = new QHBoxLayout;
    m_cmdBack = widgetkit::namedButton("CmdBack", QStringLiteral("قبلي"), m_itemPage, QSize(110, 0));
    m_text6 = box("Text6", m_itemPage);
    m_text6->setObjectName(QStringLiteral("Text6"));
    m_text6->setFixedWidth(70);
    m_text6->setAlignment(Qt::AlignCenter);
    m_text6->setLayoutDirection(Qt::LeftToRight);
    m_text6->setToolTip(QStringLiteral("شماره سؤال"));
    widgetkit::NumberOnlyFilter::install(m_text6, *m_services.messages);
    // Watches before the digit filter: the answer keys must answer, not type.
    m_text6->installEventFilter(this);
    m_cmdNext = widgetkit::namedButton("CmdNext", QStringLiteral("بعدي"), m_itemPage, QSize(110, 0));
    m_cmdNext->setDefault(true);
    m_answered = new QLabel(m_itemPage);
    m_answered->setObjectName(QStringLiteral("lblAnswered"));
    m_command5 = widgetkit::namedButton("Command5", QStringLiteral("ذخيره و خروج"), m_itemPage, QSize(110, 0));
    for (QPushButton* b : {m_cmdBack, m_cmdNext, m_command5})
        b->setMinimumHeight(36);
    navigation->addWidget(m_cmdBack);
    navigation->addWidget(m_text6);
    navigation->addWidget(m_cmdNext);
    navigation->addSpacing(24);
    navigation->addWidget(m_answered);
    navigation->addStretch();
    navigation->addWidget(m_command5);
    page->addLayout(navigation);
    layout->addWidget(m_itemPage, 1);

    setMinimumSize(860, 640);

    connect(m_command1, &QPushButton::clicked, this, &TestWindow::start);
    connect(m_text6, &QLineEdit::textChanged, this, &TestWindow::itemNumberChanged);
    connect(m_options, &QButtonGroup::idClicked, this,
            [this](int id) { choose(id == 1 ? answers::kYes : answers::kNo); });
    connect(m_cmdNext, &QPushButton::clicked, this, &TestWindow::next);
    connect(m_cmdBack, &QPushButton::clicked, this, &TestWindow::back);
    connect(m_command5, &QPushButton::clicked, this, &TestWindow::saveAndExit);
}

// ---------------------------------------------------------------------------
// Opening and closing

bool TestWindow::openExaminee()
{
    closeDatabase();
    QString error;
    m_main = Database::open(programPath(m_services.folder, schema::fileName(DbFile::Main)), &error);
    if (m_main) {
        m_server = openExamineeServer(m_services.folder, &error);
        if (!m_server && !error.isEmpty())
            m_main.reset();
    }
    std::optional<ExamineeRecord> record;
    if (m_main)
        record = loadExaminee(*examinee(), m_code);
    if (!record) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("Error"), m_main ? QStringLiteral("آزمودني با کد %1 خوانده نشد.").arg(m_code) : error,
            MessageIcon::Warning));
        closeDatabase();
        return false;
    }
    m_record = *record;
    m_answers = m_record.answers;
    m_pending.fill(false);
    fillDetails();
    updateCount();
    return true;
}

void TestWindow::closeDatabase()
{
    // Nothing stays connected to the main database while the window is closed (backups copy it).
    m_server.reset();
    m_main.reset();
}

int TestWindow::run()
{
    if (!openExaminee())
        return QDialog::Rejected;
    return widgetkit::runModal(m_services, *this);
}

void TestWindow::showEvent(QShowEvent* event)
{
    // The rows are read whenever the window is shown, so it always starts from what is stored.
    if (!m_main && !openExaminee())
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    QDialog::showEvent(event);
}

void TestWindow::fillDetails()
{
    const Demographics& p = m_record.person;
    m_text1->setText(m_code);
    m_text3->setText(p.firstName);
    m_text4->setText(p.lastName);
    m_text5->setText(p.age);
    m_text8->setText(p.date);
    m_text9->setText(p.time);
    showInList(m_combo2, p.gender);
    showInList(m_combo1, p.marital);
    showInList(m_combo5, p.education);
}

Demographics TestWindow::details() const
{
    Demographics p = m_record.person;
    p.code = m_code;
    p.firstName = m_text3->text();
    p.lastName = m_text4->text();
    p.age = m_text5->text();
    p.date = m_text8->text();
    p.time = m_text9->text();
    p.gender = listText(m_combo2);
    p.marital = listText(m_combo1);
    p.education = listText(m_combo5);
    return p;
}

void TestWindow::resetToStartPage()
{
    m_answering = false;
    m_itemPage->hide();
    m_startPage->show();
    m_command1->show();
    m_shownItem = 0;
    m_itemText->clear();
    setItemNumber(0);
    m_frame2->setTitle(QString());
    setOptions(QString());
}

void TestWindow::start()
{
    if (!m_main && !openExaminee())
        return;
    m_startPage->hide();
    m_itemPage->show();
    m_frame1->show();
    m_answering = true;
    m_text1->setFocus();
    // Item 1, even when the number box already says 1.
    setItemNumber(0);
    setItemNumber(1);
}

int TestWindow::answeredCount() const
{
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
    bool ok = false;
    const long long n = m_text6->text().toLongLong(&ok);
    return ok && n >= 0 && n <= kItems ? int(n) : 0;
}

void TestWindow::setItemNumber(long long number)
{
    m_text6->setText(QString::number(number));
}

void TestWindow::itemNumberChanged(const QString& text)
{
    if (!m_answering)
        return;
    if (text.isEmpty()) {
        m_itemText->clear();
        setItemNumber(1);
        return;
    }
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    // Digits only reach the box, so a number that does not fit is simply a very large one.
    if (!ok || number > kItems) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("پايان")));
        setItemNumber(kItems);
        return;
    }
    if (number < 0) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("شروع")));
        setItemNumber(1);
        return;
    }
    if (number == 0)
        return; // the screen keeps what it shows
    if (int(number) != m_shownItem) {
        // A jump typed into the box leaves the item on screen: its choice is kept, never dropped.
        QString error;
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
    m_shownItem = item;
    const QString& answer = m_answers[size_t(item - 1)];
    m_text12->setText(answer);
    setOptions(answer);
    m_frame2->setTitle(QString::number(item));
    m_itemText->setText(m_main ? itemText(*m_main, item).value_or(QString()) : QString());
}

void TestWindow::setOptions(const QString& answer)
{
    // An unchecked pair needs the group to let go of its choice for a moment.
    m_options->setExclusive(false);
    m_option1->setChecked(answer == answers::kYes);
    m_option2->setChecked(answer == answers::kNo);
    m_options->setExclusive(true);
}

void TestWindow::choose(const QString& answer)
{
    if (!m_answering || m_shownItem < 1)
        return;
    m_answers[size_t(m_shownItem - 1)] = answer;
    m_pending[size_t(m_shownItem - 1)] = true;
    m_text12->setText(answer);
    setOptions(answer);
    updateCount();
}

bool TestWindow::storePending(QString* error)
{
    if (!m_main) {
        if (error)
            *error = QStringLiteral("no database");
        return !std::count(m_pending.begin(), m_pending.end(), true);
    }
    bool ok = true;
    for (int i = 0; i < kItems; ++i) {
        if (!m_pending[size_t(i)])
            continue;
        QString failure;
        if (storeAnswer(*examinee(), m_code, i + 1, m_answers[size_t(i)], &failure)) {
            m_answers[size_t(i)] = m_answers[size_t(i)].trimmed();
            m_pending[size_t(i)] = false;
        } else if (ok) {
            ok = false;
            if (error)
                *error = failure;
        }
    }
    return ok;
}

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
    m_cmdNext->setEnabled(false);
    const int number = itemNumber();
    if (storeAnswers(number))
        setItemNumber(number + 1);
    m_cmdNext->setEnabled(true);
}

void TestWindow::back()
{
    m_cmdBack->setEnabled(false);
    const int number = itemNumber();
    if (storeAnswers(number))
        setItemNumber(number - 1);
    m_cmdBack->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Leaving

bool TestWindow::finish()
{
    if (!m_answering)
        return true;
    QStringList failures;
    QString error;
    if (answers::isValidItem(itemNumber()))
        m_pending[size_t(itemNumber() - 1)] = true;
    if (!storePending(&error))
        failures << QStringLiteral("پاسخ ها: ") + error;
    const Demographics edited = details();
    const Demographics& stored = m_record.person;
    const bool detailsChanged = edited.firstName != stored.firstName || edited.lastName != stored.lastName ||
                                edited.age != stored.age || edited.date != stored.date || edited.time != stored.time ||
                                edited.gender != stored.gender || edited.marital != stored.marital ||
                                edited.education != stored.education;
    if (detailsChanged && m_main) {
        if (saveDemographics(*examinee(), edited, &error))
            m_record.person = edited;
        else
            failures << QStringLiteral("مشخصات آزمودني: ") + error;
    }
    if (failures.isEmpty())
        return true;
    // Leaving would lose what was typed; the user decides.
    const MessageAnswer answer =
        m_services.messages->show(Message::waiting(QStringLiteral("پيام ذخيره"),
                                                   QStringLiteral("ذخيره انجام نشد:") + u'\n' + failures.join(u'\n') +
                                                       u'\n' + QStringLiteral("آيا بدون ذخيره خارج مي شويد؟"),
                                                   MessageIcon::Warning, MessageButtons::YesNo));
    return answer == MessageAnswer::Yes;
}

void TestWindow::saveAndExit()
{
    if (!finish())
        return;
    m_frame1->hide();
    accept();
}

void TestWindow::done(int result)
{
    QDialog::done(result);
    closeDatabase();
    // Shown again, the window starts from its start page with what is stored.
    resetToStartPage();
}

void TestWindow::closeEvent(QCloseEvent* event)
{
    // The close button keeps the current choice and the details too: nothing typed is dropped.
    if (!finish()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TestWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_text6)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A click means a number is about to be typed: the digits replace the one shown.
        m_editingNumber = true;
        m_text6->selectAll();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            m_editingNumber = true;
            m_text6->selectAll();
        }
        break;
    }
    case QEvent::FocusOut:
        m_editingNumber = false;
        break;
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
    if (m_editingNumber) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The item typed is on screen already; Enter ends the typing, it does not press Next.
            m_editingNumber = false;
            m_text6->selectAll();
            return true;
        }
        return false;
    }
    const QString digit = normalizeDigits(key->text());
    if (key->modifiers() == Qt::NoModifier && (digit == u"1" || digit == u"2")) {
        (digit == u"1" ? m_option1 : m_option2)->click();
        return true;
    }
    return false;
}

void TestWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_answering)
            m_command5->click();
        else
            reject();
        return;
    }
    // On the start page Enter starts, as the examinee reading the instructions expects.
    if (!m_answering && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_command1->click();
        return;
    }
    // 1 and 2 answer yes and no wherever they would not be typed into a box.
    if (m_answering && event->modifiers() == Qt::NoModifier) {
        const QString key = normalizeDigits(event->text());
        if (key == u"1" || key == u"2") {
            (key == u"1" ? m_option1 : m_option2)->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace velor::capture
