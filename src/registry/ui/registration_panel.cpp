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

QLineEdit* box(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A list that accepts only its own entries and starts with nothing chosen.
QComboBox* list(const char* name, const QStringList& items, const QString& tooltip, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    // Wide enough for the longest entry, so no education or inpatient text is cut short.
    int widest = 0;
    for (const QString& item : items)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(item));
    combo->setMinimumWidth(widest + 36);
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
    setObjectName(QStringLiteral("Frame10"));
    setLayoutDirection(Qt::RightToLeft);

    m_text11 = box("Text11", this);
    m_text6 = box("Text6", this);
    m_text4 = box("Text4", this);
    m_text5 = box("Text5", this);
    m_text5->setMaxLength(2);
    m_text8 = box("Text8", this);
    m_text9 = box("Text9", this);
    m_text9->setReadOnly(true);
    widgetkit::NumberOnlyFilter::install(m_text11, m_messages);
    widgetkit::NumberOnlyFilter::install(m_text5, m_messages);

    m_combo2 = list("Combo2", vocab::genders(), QStringLiteral("جنسيت را انتخاب كنيد"), this);
    m_combo1 = list("Combo1", vocab::maritalStatuses(), QStringLiteral("وضعيت تأهل خود را مشخص کنيد"), this);
    m_combo3 = list("Combo3", vocab::groups(), QStringLiteral("گروه را انتخاب كنيد"), this);
    m_combo5 = list("Combo5", vocab::educations(), QStringLiteral("ميزان تحصيلات آزمودني را انتخاب كنيد"), this);
    m_combo4 = list("Combo4", vocab::inpatientStatuses(), QStringLiteral("وضعيت بستري آزمودني را انتخاب كنيد"), this);

    m_codeLabel = new QLabel(defaultCodeLabel(), this);
    m_codeLabel->setObjectName(QStringLiteral("lblCodeWord"));

    // Two columns of label and field pairs, read from the right.
    auto* grid = new QGridLayout;
    const QList<QPair<QWidget*, QWidget*>> rows = {
        {m_codeLabel, m_text11},
        {new QLabel(QStringLiteral(" :نام"), this), m_text6},
        {new QLabel(QStringLiteral(" :نام خانوادگي"), this), m_text4},
        {new QLabel(QStringLiteral(" :سن"), this), m_text5},
        {new QLabel(QStringLiteral(" :جنس"), this), m_combo2},
        {new QLabel(QStringLiteral(" :تاهل"), this), m_combo1},
        {new QLabel(QStringLiteral(" :گروه"), this), m_combo3},
        {new QLabel(QStringLiteral(" :تحصيلات"), this), m_combo5},
        {new QLabel(QStringLiteral(" :وضعيت بستري"), this), m_combo4},
        {new QLabel(QStringLiteral(" :تاريخ"), this), m_text8},
        {new QLabel(QStringLiteral(" :ساعت"), this), m_text9},
    };
    for (int i = 0; i < rows.size(); ++i) {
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

    auto* command8 = new QPushButton(QStringLiteral("ذخيره"), this);
    command8->setObjectName(QStringLiteral("Command8"));
    auto* command10 = new QPushButton(QStringLiteral("انصراف"), this);
    command10->setObjectName(QStringLiteral("Command10"));
    connect(command8, &QPushButton::clicked, this, &RegistrationPanel::save);
    connect(command10, &QPushButton::clicked, this, &RegistrationPanel::cancelled);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command8);
    buttons->addWidget(command10);
    setTabOrder(m_text9, command8);
    setTabOrder(command8, command10);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QString RegistrationPanel::defaultCodeLabel()
{
    return QStringLiteral(":کد");
}

void RegistrationPanel::setCodeLabel(const QString& text)
{
    m_codeLabel->setText(text);
    m_text11->setAccessibleName(widgetkit::spokenCaption(text));
}

QString RegistrationPanel::codeLabel() const
{
    return m_codeLabel->text();
}

void RegistrationPanel::start(Database& main)
{
    m_main = &main;
    for (QLineEdit* edit : {m_text11, m_text6, m_text4, m_text5, m_text8, m_text9})
        edit->clear();
    for (QComboBox* combo : {m_combo2, m_combo1, m_combo3, m_combo5, m_combo4})
        combo->setCurrentIndex(-1);
    m_text9->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    m_text8->setText(persian::dateText(QDate::currentDate(), 0));
    m_text11->setFocus();
    m_text11->setText(suggestNextCode(main));
}

RegistrationForm RegistrationPanel::form() const
{
    return {m_text11->text(),        m_text6->text(),         m_text4->text(),         m_combo2->currentText(),
            m_text5->text(),         m_combo1->currentText(), m_combo4->currentText(), m_combo3->currentText(),
            m_combo5->currentText(), m_text8->text(),         m_text9->text()};
}

QWidget* RegistrationPanel::fieldFor(RegistrationField field) const
{
    switch (field) {
    case RegistrationField::Code:
        return m_text11;
    case RegistrationField::FirstName:
        return m_text6;
    case RegistrationField::LastName:
        return m_text4;
    case RegistrationField::Gender:
        return m_combo2;
    case RegistrationField::Age:
        return m_text5;
    case RegistrationField::Marital:
        return m_combo1;
    case RegistrationField::Inpatient:
        return m_combo4;
    case RegistrationField::Group:
        return m_combo3;
    case RegistrationField::Education:
        return m_combo5;
    case RegistrationField::None:
        break;
    }
    return nullptr;
}

void RegistrationPanel::save()
{
    if (!m_main)
        return;
    const RegistrationForm entered = form();
    if (const auto refusal = checkRegistration(entered, *m_main)) {
        m_messages.show(refusal->message);
        if (QWidget* field = fieldFor(refusal->focus))
            field->setFocus();
        return;
    }
    QString error;
    bool codeTaken = false;
    if (!saveRegistration(*m_main, entered, &error, &codeTaken)) {
        if (codeTaken) {
            // Everything else typed stays; only the code moves on to the next free one.
            m_messages.show(Message::waiting(QStringLiteral("پيام"), error, MessageIcon::Warning));
            m_text11->setText(suggestNextCode(*m_main));
            m_text11->setFocus();
            return;
        }
        // Nothing was stored; the panel stays open with everything typed.
        m_messages.show(Message::waiting(QStringLiteral("خطا"),
                                         QStringLiteral("ثبت آزمودني انجام نشد و هيچ اطلاعاتي ذخيره نشد.\n") + error,
                                         MessageIcon::Warning));
        return;
    }
    emit saved();
}

} // namespace velor::registry
