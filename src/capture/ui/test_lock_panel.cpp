/*
 * Runs the form where the clinician's PIN is set or removed and the test lock is switched on or
 * off. reload() is the centre: it takes the settings database, reads what is stored and rewrites
 * the labels, the boxes and what is enabled. Saving and removing write through that same pointer
 * and then reload; the lock box writes when it is toggled and reloads if the write did not
 * succeed. The pointer is borrowed, so the database has to outlive its use here or be replaced by
 * another reload.
 */
#include "capture/ui/test_lock_panel.h"

#include "capture/test_lock.h"
#include "common/messages.h"
#include "storage/settings_store.h"
#include "widgetkit/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace velor::capture {

namespace {
namespace names {
constexpr char kPanel[] = "FrameTestLock";
constexpr char kPinState[] = "lblPinState";
constexpr char kNewPinEdit[] = "TxtNewPin";
constexpr char kRepeatPinEdit[] = "TxtRepeatPin";
constexpr char kSavePinButton[] = "CmdSavePin";
constexpr char kRemovePinButton[] = "CmdRemovePin";
constexpr char kLockBox[] = "ChkLockTest";
constexpr char kLockNote[] = "lblLockNote";
constexpr char kCloseButton[] = "CmdTestLockClose";
} // namespace names

// Makes a box for typing a PIN. The characters are masked and run left to right, although the text
// around them is Persian, and a right click opens no menu of the box's own. The spoken name is
// what a screen reader says for it.
QLineEdit* pinEdit(const char* name, const QString& spokenName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAccessibleName(spokenName);
    return e;
}

// Builds the warning for a write that did not go through. A detail goes below the text after an
// empty line; with an empty detail, as when lockToggled() finds no database, the text stands
// alone.
Message failed(const QString& what, const QString& detail)
{
    return Message::waiting(QStringLiteral("خطا"), detail.isEmpty() ? what : what + QStringLiteral("\n\n") + detail,
                            MessageIcon::Warning);
}

} // namespace

TestLockPanel::TestLockPanel(const widgetkit::Services& services, QWidget* parent)
    : QGroupBox(QStringLiteral("قفل صفحه آزمون"), parent), m_services(services)
{
    setObjectName(QLatin1String(names::kPanel));
    auto* layout = new QGridLayout(this);
    m_pinState = new QLabel(this);
    m_pinState->setObjectName(QLatin1String(names::kPinState));
    m_pinState->setTextFormat(Qt::PlainText);
    m_newPinEdit = pinEdit(names::kNewPinEdit, QStringLiteral("رمز تازه درمانگر"), this);
    m_repeatPinEdit = pinEdit(names::kRepeatPinEdit, QStringLiteral("تكرار رمز تازه"), this);
    auto* newCaption = widgetkit::fieldLabel(QStringLiteral("رمز تازه:"), this);
    auto* repeatCaption = widgetkit::fieldLabel(QStringLiteral("تكرار رمز:"), this);
    widgetkit::captionFor(newCaption, m_newPinEdit);
    widgetkit::captionFor(repeatCaption, m_repeatPinEdit);
    m_savePinButton = widgetkit::namedButton(names::kSavePinButton, QStringLiteral("ذخيره رمز"), this);
    m_removePinButton = widgetkit::namedButton(names::kRemovePinButton, QStringLiteral("حذف رمز"), this);
    m_lockBox = new QCheckBox(QStringLiteral("هنگام اجراي آزمون، صفحه براي آزمودني قفل شود"), this);
    m_lockBox->setObjectName(QLatin1String(names::kLockBox));
    m_lockNote = new QLabel(this);
    m_lockNote->setObjectName(QLatin1String(names::kLockNote));
    m_lockNote->setWordWrap(true);
    m_lockNote->setTextFormat(Qt::PlainText);
    auto* close = widgetkit::namedButton(names::kCloseButton, QStringLiteral("خروج"), this);

    layout->addWidget(m_pinState, 0, 0, 1, 3);
    layout->addWidget(newCaption, 1, 0);
    layout->addWidget(m_newPinEdit, 1, 1);
    layout->addWidget(m_savePinButton, 1, 2);
    layout->addWidget(repeatCaption, 2, 0);
    layout->addWidget(m_repeatPinEdit, 2, 1);
    layout->addWidget(m_removePinButton, 2, 2);
    layout->addWidget(m_lockBox, 3, 0, 1, 3);
    layout->addWidget(m_lockNote, 4, 0, 1, 3);
    layout->addWidget(close, 5, 0, 1, 3, Qt::AlignHCenter);

    widgetkit::describeControls(
        this,
        {
            {names::kNewPinEdit, QStringLiteral("رمزي كه درمانگر براي پايان آزمون قفل شده مي نويسد")},
            {names::kRepeatPinEdit, QStringLiteral("همان رمز تازه، دوباره، تا اشتباه نوشته نشده باشد")},
            {names::kSavePinButton, QStringLiteral("رمز تازه درمانگر را به جاي رمز پيشين ذخيره مي كند")},
            {names::kRemovePinButton, QStringLiteral("رمز درمانگر را پاك مي كند و قفل صفحه آزمون برداشته مي شود")},
            {names::kCloseButton, QStringLiteral("تنظيمات قفل صفحه آزمون را مي بندد")},
        });

    // Opening the panel puts the keyboard in the first PIN box.
    setFocusProxy(m_newPinEdit);

    connect(m_savePinButton, &QPushButton::clicked, this, &TestLockPanel::savePin);
    // Enter in either box saves, as the button beside them would.
    connect(m_newPinEdit, &QLineEdit::returnPressed, this, &TestLockPanel::savePin);
    connect(m_repeatPinEdit, &QLineEdit::returnPressed, this, &TestLockPanel::savePin);
    connect(m_removePinButton, &QPushButton::clicked, this, &TestLockPanel::removePin);
    connect(m_lockBox, &QCheckBox::toggled, this, &TestLockPanel::lockToggled);
    connect(close, &QPushButton::clicked, this, &TestLockPanel::closeRequested);
    // Sets the texts and what is enabled before a database arrives. Until reload() is given one,
    // savePin() and removePin() return without doing anything.
    reload(nullptr);
}

void TestLockPanel::reload(Database* settings)
{
    m_settings = settings;
    // Without a database the default settings are shown in place of stored ones.
    const TestLockSettings stored = m_settings ? readTestLock(*m_settings) : TestLockSettings();
    // The stored hash is the one sign that a PIN exists. The state text, the remove button and the
    // lock box all follow from it.
    const bool hasPin = !stored.pinHash.isEmpty();
    m_newPinEdit->clear();
    m_repeatPinEdit->clear();
    m_pinState->setText(hasPin ? QStringLiteral("رمز درمانگر تعيين شده است؛ براي تغيير آن رمز تازه را دو بار بنويسيد.")
                               : QStringLiteral("رمز درمانگر هنوز تعيين نشده است."));
    m_removePinButton->setEnabled(hasPin);
    {
        // setChecked() would emit toggled, and lockToggled() would then write back the value just
        // read. The blocker ends with this block, so later clicks are heard again.
        const QSignalBlocker quiet(m_lockBox);
        // A stored wish to lock counts only together with a PIN: with lockTest true and no hash
        // the box is shown unchecked and disabled.
        m_lockBox->setChecked(hasPin && stored.lockTest);
    }
    m_lockBox->setEnabled(hasPin);
    m_lockNote->setText(hasPin ? QStringLiteral("در صفحه قفل شده، آزمودني فقط سؤال ها و كليدهاي پاسخ را مي بيند؛ "
                                                "براي خروج، دكمه «پايان آزمون» را بزنيد و رمز درمانگر را وارد كنيد.")
                               : pinNeededText());
    // The reason is read with the box, which a screen reader reaches while it is disabled.
    m_lockBox->setAccessibleDescription(
        hasPin ? QStringLiteral("زده: آزمودني تا رمز درمانگر نوشته نشود از صفحه آزمون بيرون نمي رود")
               : pinNeededText());
}

void TestLockPanel::savePin()
{
    if (!m_settings)
        return;
    const QString problem = newPinProblem(m_newPinEdit->text(), m_repeatPinEdit->text());
    if (!problem.isEmpty()) {
        m_services.messages->show(Message::waiting(QStringLiteral("توجه"), problem, MessageIcon::Warning));
        // The repeat has to be typed again, while the first entry stays selected so that the next
        // key replaces it.
        m_repeatPinEdit->clear();
        m_newPinEdit->selectAll();
        m_newPinEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString error;
    // On failure the function returns before reload(), so both boxes keep what was typed and
    // saving can be tried again.
    if (!setClinicianPin(*m_settings, m_newPinEdit->text(), &error)) {
        m_services.messages->show(failed(QStringLiteral("رمز درمانگر ذخيره نشد."), error));
        return;
    }
    // This empties both PIN boxes and enables the lock box. It has to come before the focus is
    // moved there, since a disabled box cannot take the focus.
    reload(m_settings);
    m_services.messages->show(Message::selfClosing(QStringLiteral("رمز درمانگر ذخيره شد")));
    m_lockBox->setFocus(Qt::OtherFocusReason);
}

void TestLockPanel::removePin()
{
    if (!m_settings)
        return;
    QString error;
    if (!removeClinicianPin(*m_settings, &error)) {
        m_services.messages->show(failed(QStringLiteral("رمز درمانگر حذف نشد."), error));
        return;
    }
    reload(m_settings);
    m_services.messages->show(Message::selfClosing(QStringLiteral("رمز درمانگر حذف شد و صفحه آزمون قفل نمي شود")));
    // After the reload the remove button is disabled and cannot keep the focus, so the keyboard
    // goes to the box where a new PIN would be typed.
    m_newPinEdit->setFocus(Qt::OtherFocusReason);
}

void TestLockPanel::lockToggled(bool lock)
{
    QString error;
    // The new state is written at once, without a save button. A missing database is handled like
    // a failed write, with an empty detail.
    if (!m_settings || !chooseTestLock(*m_settings, lock, &error)) {
        m_services.messages->show(failed(QStringLiteral("انتخاب قفل صفحه آزمون ذخيره نشد."), error));
        // The box shows what is stored.
        reload(m_settings);
    }
}

} // namespace velor::capture
