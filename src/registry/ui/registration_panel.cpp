/*
 * Builds the form for registering a new examinee and carries what is typed there into the main
 * database. The constructor only lays out the controls; start() supplies the database, empties the
 * fields and fills in the time, the date and a suggested code, so it has to run before a save can
 * do anything. Saving takes one snapshot of the fields, has it checked and then stored. A refusal
 * or a failed store shows a message and leaves the entries in place, and only a successful store
 * emits saved().
 */
#include "registry/ui/registration_panel.h"

#include "registry/persian_calendar.h"
#include "storage/examinee.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/widgets.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace velor::registry {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kPanel[] = "Frame10";
constexpr char kCodeEdit[] = "Text11";
constexpr char kFirstNameEdit[] = "Text6";
constexpr char kLastNameEdit[] = "Text4";
constexpr char kAgeEdit[] = "Text5";
constexpr char kDateEdit[] = "Text8";
constexpr char kTimeEdit[] = "Text9";
constexpr char kGenderChoice[] = "Combo2";
constexpr char kMaritalChoice[] = "Combo1";
constexpr char kGroupChoice[] = "Combo3";
constexpr char kEducationChoice[] = "Combo5";
constexpr char kInpatientChoice[] = "Combo4";
constexpr char kCodeLabel[] = "lblCodeWord";
constexpr char kSaveButton[] = "Command8";
constexpr char kCancelButton[] = "Command10";
} // namespace names

QLineEdit* box(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A list that accepts only its own entries and starts with nothing chosen.
QComboBox* list(const char* name, const QStringList& items, const QString& tooltip, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    // Wide enough for the longest entry, so no education or inpatient text is cut short.
    int widest = 0;
    for (const QString& item : items)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(item));
    combo->setMinimumWidth(widest + 36);
    // Adding entries to an empty QComboBox selects the first one. With the selection cleared,
    // currentText() is empty, so a list the user never touched reaches form() as an empty string
    // and not as its first entry.
    combo->setCurrentIndex(-1);
    // The chosen text stands at the right, away from the arrow, like the text boxes' text.
    widgetkit::alignPersian(combo);
    if (!tooltip.isEmpty())
        combo->setToolTip(tooltip);
    return combo;
}

} // namespace

RegistrationPanel::RegistrationPanel(MessageSink& messages, QWidget* parent) : QGroupBox(parent), m_messages(messages)
{
    setObjectName(QLatin1String(names::kPanel));
    // The child widgets inherit this direction and the layouts are mirrored by it, so grid column
    // 0 stands at the right edge.
    setLayoutDirection(Qt::RightToLeft);

    m_codeEdit = box(names::kCodeEdit, this);
    m_firstNameEdit = box(names::kFirstNameEdit, this);
    m_lastNameEdit = box(names::kLastNameEdit, this);
    m_ageEdit = box(names::kAgeEdit, this);
    m_ageEdit->setMaxLength(2);
    m_dateEdit = box(names::kDateEdit, this);
    m_timeEdit = box(names::kTimeEdit, this);
    // start() fills in the time and the user cannot edit it, so the time that is stored is when
    // the panel was started, not when it was saved.
    m_timeEdit->setReadOnly(true);
    widgetkit::NumberOnlyFilter::install(m_codeEdit, m_messages);
    widgetkit::NumberOnlyFilter::install(m_ageEdit, m_messages);

    m_genderChoice = list(names::kGenderChoice, vocab::genders(), QStringLiteral("جنسيت را انتخاب كنيد"), this);
    m_maritalChoice =
        list(names::kMaritalChoice, vocab::maritalStatuses(), QStringLiteral("وضعيت تأهل خود را مشخص کنيد"), this);
    m_groupChoice = list(names::kGroupChoice, vocab::groups(), QStringLiteral("گروه را انتخاب كنيد"), this);
    m_educationChoice = list(names::kEducationChoice, vocab::educations(),
                             QStringLiteral("ميزان تحصيلات آزمودني را انتخاب كنيد"), this);
    m_inpatientChoice = list(names::kInpatientChoice, vocab::inpatientStatuses(),
                             QStringLiteral("وضعيت بستري آزمودني را انتخاب كنيد"), this);

    m_codeLabel = new QLabel(defaultCodeLabel(), this);
    m_codeLabel->setObjectName(QLatin1String(names::kCodeLabel));

    // Two columns of label and field pairs, read from the right.
    auto* grid = new QGridLayout;
    // The order of this list decides both the place on screen and the Tab order. The first widget
    // of each pair must be a QLabel, because the loop uses static_cast on it, which checks nothing
    // at run time.
    const QList<QPair<QWidget*, QWidget*>> rows = {
        {m_codeLabel, m_codeEdit},
        {new QLabel(QStringLiteral(" :نام"), this), m_firstNameEdit},
        {new QLabel(QStringLiteral(" :نام خانوادگي"), this), m_lastNameEdit},
        {new QLabel(QStringLiteral(" :سن"), this), m_ageEdit},
        {new QLabel(QStringLiteral(" :جنس"), this), m_genderChoice},
        {new QLabel(QStringLiteral(" :تاهل"), this), m_maritalChoice},
        {new QLabel(QStringLiteral(" :گروه"), this), m_groupChoice},
        {new QLabel(QStringLiteral(" :تحصيلات"), this), m_educationChoice},
        {new QLabel(QStringLiteral(" :وضعيت بستري"), this), m_inpatientChoice},
        {new QLabel(QStringLiteral(" :تاريخ"), this), m_dateEdit},
        {new QLabel(QStringLiteral(" :ساعت"), this), m_timeEdit},
    };
    for (int i = 0; i < rows.size(); ++i) {
        // Even entries go to the right-hand pair of columns, odd ones to the left-hand pair. Entry
        // 5, the marital status, gets row 5 / 2 = 2, label column 2 and field column 3; entry 10,
        // the time, stands alone in row 5.
        const int column = (i % 2) * 2;
        grid->addWidget(rows[i].first, i / 2, column);
        grid->addWidget(rows[i].second, i / 2, column + 1);
        // A screen reader names each field by its caption.
        widgetkit::captionFor(static_cast<QLabel*>(rows[i].first), rows[i].second);
        // Tab follows the rows as they are read: right to left, top to bottom.
        if (i > 0)
            setTabOrder(rows[i - 1].second, rows[i].second);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* saveButton = new QPushButton(QStringLiteral("ذخيره"), this);
    saveButton->setObjectName(QLatin1String(names::kSaveButton));
    auto* cancelButton = new QPushButton(QStringLiteral("انصراف"), this);
    cancelButton->setObjectName(QLatin1String(names::kCancelButton));
    widgetkit::pressedByEnter(saveButton);
    widgetkit::pressedByEnter(cancelButton);
    connect(saveButton, &QPushButton::clicked, this, &RegistrationPanel::save);
    connect(cancelButton, &QPushButton::clicked, this, &RegistrationPanel::cancelled);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    // Continues the Tab chain from the last row of the grid. If a row is added after the time, the
    // chain has to continue from that row's field instead.
    setTabOrder(m_timeEdit, saveButton);
    setTabOrder(saveButton, cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    widgetkit::describeControls(
        this, {
                  {names::kCodeEdit, QStringLiteral("كد يكتاي آزمودني، فقط رقم؛ كد آزاد بعدي پيشنهاد شده است")},
                  {names::kFirstNameEdit, QStringLiteral("نام كوچك آزمودني")},
                  {names::kLastNameEdit, QStringLiteral("نام خانوادگي آزمودني")},
                  {names::kAgeEdit, QStringLiteral("سن آزمودني به سال، دو رقم")},
                  {names::kDateEdit, QStringLiteral("تاريخ شمسي اجراي آزمون، امروز از پيش نوشته شده است")},
                  {names::kTimeEdit, QStringLiteral("ساعت ثبت نام، فقط خواندني")},
                  {names::kSaveButton, QStringLiteral("آزمودني را با اين مشخصات ثبت مي كند")},
                  {names::kCancelButton, QStringLiteral("ثبت نام را رها مي كند و چيزي ذخيره نمي شود")},
              });
    // The drop-downs are described by their tooltips.
}

QString RegistrationPanel::defaultCodeLabel()
{
    return QStringLiteral(":کد");
}

void RegistrationPanel::setCodeLabel(const QString& text)
{
    m_codeLabel->setText(text);
    // The accessible name changes together with the caption, so a screen reader speaks the code
    // word that is on show.
    m_codeEdit->setAccessibleName(widgetkit::spokenCaption(text));
}

QString RegistrationPanel::codeLabel() const
{
    return m_codeLabel->text();
}

void RegistrationPanel::start(Database& main)
{
    // Only a pointer is kept, so the database must outlive every later save() until another
    // start() replaces it.
    m_main = &main;
    for (QLineEdit* edit : {m_codeEdit, m_firstNameEdit, m_lastNameEdit, m_ageEdit, m_dateEdit, m_timeEdit})
        edit->clear();
    for (QComboBox* combo : {m_genderChoice, m_maritalChoice, m_groupChoice, m_educationChoice, m_inpatientChoice})
        combo->setCurrentIndex(-1);
    m_timeEdit->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    m_dateEdit->setText(persian::dateText(QDate::currentDate(), 0));
    m_codeEdit->setFocus();
    // The user can still edit this suggestion, and the code may be taken by the time it is saved;
    // save() handles that through codeTaken.
    m_codeEdit->setText(suggestNextCode(main));
}

RegistrationForm RegistrationPanel::form() const
{
    // The values are matched by position, in an order that differs from the screen: gender comes
    // before age, and inpatient status before group. All of them are strings, so two swapped
    // entries would still compile. A list with nothing chosen gives an empty string.
    return {m_codeEdit->text(),
            m_firstNameEdit->text(),
            m_lastNameEdit->text(),
            m_genderChoice->currentText(),
            m_ageEdit->text(),
            m_maritalChoice->currentText(),
            m_inpatientChoice->currentText(),
            m_groupChoice->currentText(),
            m_educationChoice->currentText(),
            m_dateEdit->text(),
            m_timeEdit->text()};
}

// Maps the field named by a refusal to the control that should get the focus. None, or a value
// with no case here, ends in nullptr, and save() then leaves the focus where it is.
QWidget* RegistrationPanel::fieldFor(RegistrationField field) const
{
    switch (field) {
    case RegistrationField::Code:
        return m_codeEdit;
    case RegistrationField::FirstName:
        return m_firstNameEdit;
    case RegistrationField::LastName:
        return m_lastNameEdit;
    case RegistrationField::Gender:
        return m_genderChoice;
    case RegistrationField::Age:
        return m_ageEdit;
    case RegistrationField::Marital:
        return m_maritalChoice;
    case RegistrationField::Inpatient:
        return m_inpatientChoice;
    case RegistrationField::Group:
        return m_groupChoice;
    case RegistrationField::Education:
        return m_educationChoice;
    case RegistrationField::None:
        break;
    }
    return nullptr;
}

void RegistrationPanel::save()
{
    // Until start() has run there is no database, so pressing the button does nothing.
    if (!m_main)
        return;
    // The same copy is checked and then handed to the store, so both steps see identical values.
    const RegistrationForm entered = form();
    if (const auto refusal = checkRegistration(entered, *m_main)) {
        m_messages.show(refusal->message);
        if (QWidget* field = fieldFor(refusal->focus))
            field->setFocus();
        return;
    }
    QString error;
    bool codeTaken = false;
    // A taken code is told apart from other failures because it can turn up here even after
    // checkRegistration() accepted the entry. In that case error is the whole message; otherwise
    // it is appended to a general sentence.
    if (!saveRegistration(*m_main, entered, &error, &codeTaken)) {
        if (codeTaken) {
            // Everything else typed stays; only the code moves on to the next free one.
            m_messages.show(Message::waiting(QStringLiteral("پيام"), error, MessageIcon::Warning));
            m_codeEdit->setText(suggestNextCode(*m_main));
            m_codeEdit->setFocus();
            return;
        }
        // Nothing was stored; the panel stays open with everything typed.
        m_messages.show(Message::waiting(QStringLiteral("خطا"),
                                         QStringLiteral("ثبت آزمودني انجام نشد و هيچ اطلاعاتي ذخيره نشد.\n") + error,
                                         MessageIcon::Warning));
        return;
    }
    // Reached only after a successful store. The fields keep their contents here; the next start()
    // empties them.
    emit saved();
}

} // namespace velor::registry
