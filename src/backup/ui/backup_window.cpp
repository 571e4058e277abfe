/*
 * Runs a window that copies the main database out to a backup file and puts a backup back in its
 * place. Backup and restore take the same path: read a path field, settle the questions, ask for a
 * passphrase where one is needed, take the backup lock, go busy, copy, then release lock and
 * controls before reporting. Success leads to end(), which hides the window and emits finished();
 * a refusal or failure returns and leaves the window open. m_busy, set around a copy, makes
 * closeEvent refuse to close, and m_ending keeps a later close from emitting finished() again.
 */
#include "backup/ui/backup_window.h"

#include "backup/backup.h"
#include "backup/backup_lock.h"
#include "backup/sealed_backup.h"
#include "isolation/outside_file.h"
#include "isolation/ui/outside_reading_ui.h"
#include "registry/persian_calendar.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>
#include <memory>

namespace velor::backup {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "Frmbackup";
constexpr char kDateLabel[] = "Label1";
constexpr char kFileDateLabel[] = "Label3";
constexpr char kClockLabel[] = "Label2";
constexpr char kDestinationEdit[] = "Text1";
constexpr char kBrowseDestinationButton[] = "b1";
constexpr char kBackupButton[] = "VisualButtonEx2";
constexpr char kBackupFileEdit[] = "Text2";
constexpr char kSealBox[] = "chkSeal";
constexpr char kBrowseBackupButton[] = "b2";
constexpr char kRestoreButton[] = "VisualButtonEx3";
constexpr char kHelpButton[] = "Command3";
constexpr char kExitButton[] = "Command1";
constexpr char kProgress[] = "copyProgress";
constexpr char kHelpPanel[] = "Frame1";
constexpr char kHelpText[] = "txtHelp";
constexpr char kCloseHelpButton[] = "Command2";
constexpr char kClock[] = "clockTimer";
} // namespace names

// This only narrows what the two file dialogs list. makeBackup and restore take the path from its
// field as it stands and do not look at the suffix.
const QString kFilter = QStringLiteral("Database Backup (*.mdbB)");

// A passphrase shorter than this is refused: a sealed backup is only as safe as its passphrase.
constexpr int kShortestPassphrase = 8;

// The steps quote the BACKUP caption, the seal box's caption and makeBackup's success message word
// for word, so a change to one of those texts has to be made here as well.
QString helpText()
{
    return QStringLiteral(
        "تهيه نسخه پشتيبان:\n"
        "1- روي دکمه --- کنار کادر بالا کليک کنيد، محل ذخيره نسخه پشتيبان را انتخاب کنيد و ذخيره را بزنيد.\n"
        "2- روي دکمه BACKUP کليک کنيد و صبر کنيد تا پيام «نسخه پشتيبان تهيه گرديد» نمايش داده شود.\n\n"
        "به طور منظم نسخه پشتيبان تهيه کنيد و پيش از نصب دوباره ويندوز، يک نسخه را روي درايو ديگري "
        "(يا حافظه جداگانه) نگه داريد.\n\n"
        "بازيابي اطلاعات:\n"
        "1- روي دکمه --- کنار کادر پايين کليک کنيد و آخرين نسخه پشتيبان را باز کنيد.\n"
        "2- روي دکمه REASTOR کليک کنيد و بازيابي را تاييد کنيد.\n\n"
        "نسخه پشتيبان رمزدار: اگر پيش از BACKUP گزينه «رمزدار با رمز عبور» را علامت بزنيد، نسخه پشتيبان با رمز "
        "عبوري که وارد مي کنيد رمزنگاري مي شود و بدون آن رمز قابل خواندن و بازيابي نيست. رمز را فراموش نکنيد؛ "
        "برنامه آن را جايي نگه نمي دارد.");
}

} // namespace

// The widgets have the window or the help panel as parent, so Qt deletes them and the member
// pointers own nothing. Controls are built first, then described, listed for setBusy and
// connected; the skin and the first clock and date texts come last, when there is something to
// apply them to.
BackupWindow::BackupWindow(const widgetkit::Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_clock(this)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("Back up ...  Reastor"),
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint});
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xff, 0xc0, 0x80));
    setPalette(background);

    // Columns are action button, path field and browse button. Rows are 0 date and clock, 1
    // backup, 2 seal box, 3 restore, 4 help, progress and exit, 5 help panel; rows 0, 4 and 5 span
    // all three columns.
    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);

    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QLatin1String(names::kDateLabel));
    // This label stays hidden and is in no layout. It only carries the date text that
    // browseDestination builds the proposed file name from.
    m_fileDateLabel = new QLabel(this);
    m_fileDateLabel->setObjectName(QLatin1String(names::kFileDateLabel));
    m_fileDateLabel->hide();
    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QLatin1String(names::kClockLabel));
    // Date and time are digits with separators, so they are laid out left to right whatever
    // direction the window itself has.
    for (QLabel* label : {m_dateLabel, m_clockLabel}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setLayoutDirection(Qt::LeftToRight);
    }
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(new QLabel(QStringLiteral("تاريخ:"), this));
    clockRow->addWidget(m_dateLabel);
    clockRow->addSpacing(24);
    clockRow->addWidget(new QLabel(QStringLiteral("ساعت:"), this));
    clockRow->addWidget(m_clockLabel);
    clockRow->addStretch();
    layout->addLayout(clockRow, 0, 0, 1, 3);

    m_destinationEdit = new QLineEdit(this);
    m_destinationEdit->setObjectName(QLatin1String(names::kDestinationEdit));
    m_destinationEdit->setMinimumWidth(300);
    auto* browseDestinationButton =
        widgetkit::namedButton(names::kBrowseDestinationButton, QStringLiteral("---"), this);
    auto* backupButton = widgetkit::namedButton(names::kBackupButton, QStringLiteral("BACKUP"), this);
    m_backupFileEdit = new QLineEdit(this);
    m_backupFileEdit->setObjectName(QLatin1String(names::kBackupFileEdit));
    auto* browseBackupButton = widgetkit::namedButton(names::kBrowseBackupButton, QStringLiteral("---"), this);
    auto* restoreButton = widgetkit::namedButton(names::kRestoreButton, QStringLiteral("RESTORE"), this);
    // Browse buttons keep their caption and carry a folder, which says what they do.
    browseDestinationButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browseDestinationButton->setToolTip(QStringLiteral("انتخاب محل ذخيره نسخه پشتيبان"));
    browseDestinationButton->setAccessibleName(browseDestinationButton->toolTip());
    browseBackupButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browseBackupButton->setToolTip(QStringLiteral("انتخاب فايل پشتيبان براي بازيابي"));
    browseBackupButton->setAccessibleName(browseBackupButton->toolTip());
    // The tooltip doubles as the accessible name, so the hint on screen and the one a screen
    // reader speaks cannot drift apart.
    for (QLineEdit* e : {m_destinationEdit, m_backupFileEdit}) {
        widgetkit::showAsPath(e);
        e->setToolTip(e == m_destinationEdit ? QStringLiteral("محل ذخيره نسخه پشتيبان")
                                             : QStringLiteral("نسخه پشتيباني که بازيابي مي شود"));
        e->setAccessibleName(e->toolTip());
    }
    for (QPushButton* b : {backupButton, restoreButton})
        b->setMinimumWidth(110);
    layout->addWidget(backupButton, 1, 0);
    layout->addWidget(m_destinationEdit, 1, 1);
    layout->addWidget(browseDestinationButton, 1, 2);
    m_sealBox = new QCheckBox(QStringLiteral("رمزدار با رمز عبور"), this);
    m_sealBox->setObjectName(QLatin1String(names::kSealBox));
    m_sealBox->setToolTip(QStringLiteral("نسخه پشتيبان با رمز عبور رمزنگاري شود"));
    m_sealBox->setAccessibleName(m_sealBox->toolTip());
    layout->addWidget(m_sealBox, 2, 1);
    layout->addWidget(restoreButton, 3, 0);
    layout->addWidget(m_backupFileEdit, 3, 1);
    layout->addWidget(browseBackupButton, 3, 2);

    auto* helpButton = widgetkit::namedButton(names::kHelpButton, QStringLiteral("راهنما"), this);
    auto* exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this);
    // A long copy shows how far it has come, in the bottom row so the window keeps its size.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QLatin1String(names::kProgress));
    // The bar counts thousandths, not bytes: QProgressBar works in int, which a file of 2 GB or
    // more would overflow. copyHooks scales to this same 1000, so the two numbers must change
    // together.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(helpButton);
    // The bar's stretch factor of 1 lets it fill the row while it is shown. While it is hidden,
    // the stretch after it takes the room and keeps the exit button at the far end.
    bottom->addWidget(m_progress, 1);
    bottom->addStretch();
    bottom->addWidget(exitButton);
    layout->addLayout(bottom, 4, 0, 1, 3);

    m_helpPanel = new QGroupBox(QStringLiteral("راهنما"), this);
    m_helpPanel->setObjectName(QLatin1String(names::kHelpPanel));
    auto* helpLayout = new QVBoxLayout(m_helpPanel);
    auto* help = new QPlainTextEdit(helpText(), m_helpPanel);
    help->setObjectName(QLatin1String(names::kHelpText));
    help->setReadOnly(true);
    help->setMinimumHeight(190);
    widgetkit::alignPersian(help);
    auto* closeHelpButton = widgetkit::namedButton(names::kCloseHelpButton, QStringLiteral("بستن"), m_helpPanel);
    helpLayout->addWidget(help);
    helpLayout->addWidget(closeHelpButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_helpPanel, 5, 0, 1, 3);
    m_helpPanel->hide();
    // The layout holds the window at its size hint. Showing the help panel therefore makes the
    // window taller and hiding it shrinks it again, without any resize call, and the user cannot
    // drag it to another size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_progress->setAccessibleName(QStringLiteral("پيشرفت كپي"));
    help->setAccessibleName(QStringLiteral("راهنماي پشتيبان گيري"));
    // The entries are keyed by object name, so this call has to come after the names are set, and
    // a renamed control needs its entry here to follow.
    widgetkit::describeControls(
        this,
        {
            {names::kDestinationEdit, QStringLiteral("پوشه يا فايلي كه نسخه پشتيبان در آن نوشته مي شود")},
            {names::kBrowseDestinationButton, QStringLiteral("پوشه ذخيره نسخه پشتيبان را در پنجره فايل ها برمي گزيند")},
            {names::kBackupButton, QStringLiteral("از داده هاي آزمودني ها در محل نوشته شده نسخه پشتيبان مي گيرد")},
            {names::kBackupFileEdit, QStringLiteral("فايل پشتيباني كه داده هاي كنوني را جايگزين مي كند")},
            {names::kBrowseBackupButton, QStringLiteral("فايل پشتيبان را در پنجره فايل ها برمي گزيند")},
            {names::kRestoreButton, QStringLiteral("پس از پرسش، داده ها را از فايل پشتيبان برمي گرداند")},
            {names::kSealBox, QStringLiteral("اگر زده شود، رمزي پرسيده مي شود و نسخه پشتيبان با آن قفل مي شود")},
            {names::kHelpButton, QStringLiteral("راهنماي پشتيبان گيري و بازيابي را زير پنجره نشان مي دهد")},
            {names::kExitButton, QStringLiteral("پنجره پشتيبان گيري را مي بندد")},
            {names::kProgress, QStringLiteral("چه اندازه از كپي نسخه پشتيبان انجام شده است")},
            {names::kHelpText, QStringLiteral("چگونگي گرفتن نسخه پشتيبان و بازگرداندن آن")},
            {names::kCloseHelpButton, QStringLiteral("راهنما را مي بندد")},
        });

    // setBusy disables exactly these controls. The help panel's close button is left out: it
    // starts nothing, so an open help can still be put away during a copy.
    m_controls = {m_destinationEdit,  m_backupFileEdit, browseDestinationButton,
                  browseBackupButton, backupButton,     restoreButton,
                  helpButton,         exitButton,       m_sealBox};
    setMinimumSize(widgetkit::twipsToPixels(7245), widgetkit::twipsToPixels(2940));

    connect(browseDestinationButton, &QPushButton::clicked, this, &BackupWindow::browseDestination);
    connect(browseBackupButton, &QPushButton::clicked, this, &BackupWindow::browseBackup);
    connect(backupButton, &QPushButton::clicked, this, &BackupWindow::makeBackup);
    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restore);
    connect(helpButton, &QPushButton::clicked, this, [this] {
        // The help makes the window taller: it must not run past the screen's bottom.
        m_helpPanel->show();
        widgetkit::keepOnScreen(*this);
    });
    connect(closeHelpButton, &QPushButton::clicked, m_helpPanel, &QWidget::hide);
    // The exit button closes the window instead of calling end() directly, so it passes the same
    // busy test in closeEvent as Esc and the title bar's button.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);

    // Load: skin, clock, date.
    widgetkit::applyCurrentSkin(this, m_services.folder);
    // Filled in at once, since the timer's first tick comes a second later and the clock label
    // would be blank until then.
    refreshClock();
    m_dateLabel->setText(persian::dateText(QDate::currentDate(), 4));
    // Both labels get one and the same date text, taken once here; the timer started below renews
    // only the clock.
    m_fileDateLabel->setText(m_dateLabel->text());
    m_clock.setObjectName(QLatin1String(names::kClock));
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &BackupWindow::refreshClock);
    m_clock.start();
}

void BackupWindow::refreshClock()
{
    m_clockLabel->setText(backup::clockText(QTime::currentTime()));
}

// Proposes a name made from the date and the clock text of this moment, inside the program's
// backup folder. Choosing a file only fills the field; nothing is written until the backup button
// is pressed.
void BackupWindow::browseDestination()
{
    const QString backFolder = programPath(m_services.folder, schema::kBackupFolder);
    const QString proposed =
        backFolder + u'/' + backup::proposedBackupName(m_fileDateLabel->text(), m_clockLabel->text());
    const QString chosen =
        m_services.dialogs->saveFileName(this, QStringLiteral("محل ذخيره نسخه پشتيبان"), proposed, kFilter);
    // A cancelled dialog gives an empty name, and the field then keeps what it had. Native
    // separators are for display; makeBackup turns them back before using the path.
    if (!chosen.isEmpty())
        m_destinationEdit->setText(QDir::toNativeSeparators(chosen));
}

// Starts in the same folder that browseDestination proposes, so backups saved under the proposal
// are found without searching. Here too a cancelled dialog leaves the field alone.
void BackupWindow::browseBackup()
{
    const QString backFolder = programPath(m_services.folder, schema::kBackupFolder);
    const QString chosen =
        m_services.dialogs->openFileName(this, QStringLiteral("انتخاب نسخه پشتيبان"), backFolder, kFilter);
    if (!chosen.isEmpty())
        m_backupFileEdit->setText(QDir::toNativeSeparators(chosen));
}

// Calls come in pairs around a copy. The flag answers closeEvent and isBusy(), the disabled
// controls stop new clicks; both are needed, because the title bar's close button is not among the
// controls.
void BackupWindow::setBusy(bool busy)
{
    // While a copy runs, events are processed between blocks; no second copy may start then.
    m_busy = busy;
    for (QWidget* control : m_controls)
        control->setEnabled(!busy);
    // The bar is only hidden here and never shown: copyHooks shows it, and only once a copy has
    // lasted long enough.
    if (!busy)
        m_progress->hide();
}

// The delay is counted from this call, so the hooks are to be made right before the copy and not
// kept for a second one. The timer is shared because the callback outlives this function. The
// callback also holds a bare pointer to the window, so it must not be called after the window is
// gone.
backup::CopyHooks BackupWindow::copyHooks(const QString& source)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return backup::keepResponsive(QFileInfo(source).size(), [this, started](qint64 copied, qint64 total) {
        // A copy over in a moment shows no bar at all.
        if (total <= 0 || started->elapsed() < kProgressDelayMs)
            return;
        // Multiplying first keeps the fraction: 30 MB of 120 MB gives 30 * 1000 / 120 = 250, a
        // quarter of the bar, while dividing first would give 0 until the very end. The product is
        // 64-bit, and the test above has ruled out a zero total.
        m_progress->setValue(int(copied * 1000 / total));
        m_progress->show();
    });
}

// The note is fetched anew on each call and goes on a line of its own; without one the text is
// returned unchanged, with no trailing line break.
QString BackupWindow::withServerNote(const QString& text) const
{
    const QString note = backup::serverBackupNote(m_services.folder);
    return note.isEmpty() ? text : text + u'\n' + note;
}

// All questions come before the lock, so it is not held while the user makes up their mind. Every
// early return leaves the window usable for another try, and only a finished copy reaches end().
void BackupWindow::makeBackup()
{
    MessageSink& messages = *m_services.messages;
    const QString destination = QDir::fromNativeSeparators(m_destinationEdit->text());
    if (destination.isEmpty()) {
        messages.show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"), MessageIcon::Warning));
        return;
    }
    // The test is made when the button is pressed, not when the path was chosen, so a file that
    // appeared in between is asked about too. An answer other than Yes is reported as a backup not
    // made, and the existing file stays.
    if (QFileInfo::exists(destination)) {
        const MessageAnswer replace = messages.show(Message::waiting(
            QStringLiteral("VELOR"),
            QStringLiteral("فايل پشتيباني با اين نام قبلا ايجاد شده آيا ميخواهيد اين فايل را جايگزين کنيد؟"),
            MessageIcon::Question, MessageButtons::YesNo));
        if (replace != MessageAnswer::Yes) {
            messages.show(Message::waiting(QStringLiteral("VELOR"), QStringLiteral("عدم موفقيت در تهيه نسخه پشتيبان"),
                                           MessageIcon::Information));
            return;
        }
    }
    // Stays empty when the seal box is not ticked, as askNewPassphrase is then not called at all.
    // The one backup call below serves both cases by passing it on either way.
    QByteArray passphrase;
    if (m_sealBox->isChecked() && !askNewPassphrase(&passphrase))
        return;
    // From here on the passphrase may be filled in, so each way out has to wipe it: the refused
    // lock does so at once, the copy right after the call returns.
    backup::BackupLock lock(m_services.folder);
    if (!lock.tryLock()) {
        wipePassphrase(passphrase);
        messages.show(Message::waiting(QStringLiteral("خطا"), backup::backupBusyText(), MessageIcon::Warning));
        return;
    }
    // This has to come before the copy, whose hooks let events through: a second click on the
    // button would otherwise start another makeBackup inside this one.
    setBusy(true);
    QString error;
    const bool copied = backup::backupMainDatabase(
        m_services.folder, destination, &error,
        copyHooks(programPath(m_services.folder, schema::fileName(DbFile::Main))), passphrase);
    wipePassphrase(passphrase);
    // Lock and controls are given back before any message is shown, so a message left standing
    // does not keep others from the lock. This holds for success and failure alike.
    lock.unlock();
    setBusy(false);
    if (!copied) {
        messages.show(Message::waiting(QStringLiteral("خطا"),
                                       QStringLiteral("اشکال در ايجاد نسخه پشتيباني") + QStringLiteral("\r\n") + error,
                                       MessageIcon::Error));
        return;
    }
    messages.show(Message::waiting(QStringLiteral("VELOR"), withServerNote(QStringLiteral("نسخه پشتيبان تهيه گرديد"))));
    end();
}

// Asks for confirmation first, then for a passphrase if the file is sealed, and only then takes
// the lock. As in makeBackup, nothing but success ends the window.
void BackupWindow::restore()
{
    MessageSink& messages = *m_services.messages;
    const QString source = QDir::fromNativeSeparators(m_backupFileEdit->text());
    if (source.isEmpty()) {
        messages.show(Message::waiting(QStringLiteral("خطا"), QStringLiteral("لطفا مسير فايل مربوطه را وارد کنيد"),
                                       MessageIcon::Warning));
        return;
    }
    // The question names the file and what happens to the examinees now stored; Enter answers "خير".
    // With the examinees on the server it says that only this workstation's file is replaced.
    const QString serverNote = backup::serverBackupNote(m_services.folder);
    // The path is marked left to right, because inside Persian text its parts would otherwise be
    // displayed out of order. The last line depends on the server note: without one it warns that
    // all present examinees are replaced, with one the note stands there instead.
    const MessageAnswer sure = messages.show(Message::question(
        QStringLiteral("VELOR"),
        QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟") + u'\n' +
            widgetkit::leftToRight(QDir::toNativeSeparators(source)) +
            (serverNote.isEmpty()
                 ? QStringLiteral("\nهمه آزمودني هاي فعلي برنامه با آزمودني هاي اين فايل پشتيبان جايگزين مي شوند.")
                 : u'\n' + serverNote)));
    if (sure != MessageAnswer::Yes) {
        messages.show(Message::waiting(QStringLiteral("VELOR"), QStringLiteral("عدم موفقيت در بازيابي اطلاعات ")));
        return;
    }
    // A sealed backup opens only with its passphrase, asked for now and forgotten after the restore.
    const bool sealed = backup::isSealedBackup(source);
    QByteArray passphrase;
    if (sealed) {
        const std::optional<QString> typed = m_services.dialogs->askSecret(
            this, QStringLiteral("رمز عبور"), QStringLiteral("اين نسخه پشتيبان رمزدار است. رمز عبور آن را وارد کنيد:"));
        // A cancelled prompt and an empty answer count the same. The length is not tested here:
        // kShortestPassphrase applies to new passphrases, while this one only has to match the
        // file.
        if (!typed || typed->isEmpty()) {
            messages.show(Message::waiting(QStringLiteral("VELOR"), QStringLiteral("عدم موفقيت در بازيابي اطلاعات ")));
            return;
        }
        QString text = *typed;
        passphrase = text.toUtf8();
        wipePassphrase(text);
    }
    backup::BackupLock lock(m_services.folder);
    if (!lock.tryLock()) {
        wipePassphrase(passphrase);
        messages.show(Message::waiting(QStringLiteral("خطا"), backup::backupBusyText(), MessageIcon::Warning));
        return;
    }
    setBusy(true);
    // The copy is judged in the reader process: a hostile backup costs a refusal, never this one.
    const backup::BackupChecker check = [this](const QString& copy) {
        return isolation::toBackupReason(isolation::readOutsideFile(this, isolation::FileKind::Backup, copy));
    };
    // The kind of file was settled before the prompt, and the same flag picks the call here, so a
    // passphrase is passed exactly when one was asked for. Both calls get the same checker and
    // progress hooks.
    const backup::RestoreResult result =
        sealed ? backup::restoreSealedBackup(source, passphrase, m_services.folder, copyHooks(source), check)
               : backup::restoreMainDatabase(source, m_services.folder, copyHooks(source), check);
    wipePassphrase(passphrase);
    lock.unlock();
    setBusy(false);
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when an outcome is added.
    switch (result.outcome) {
    case backup::RestoreOutcome::Restored:
        messages.show(
            Message::waiting(QStringLiteral("VELOR"), withServerNote(QStringLiteral("بازيابي اطلاعات انجام شد"))));
        end();
        return;
    // The text promises that the present data is untouched. Another outcome may join these two
    // only if the restore has changed nothing when it is returned.
    case backup::RestoreOutcome::NotMainDatabase:
    case backup::RestoreOutcome::NotUnsealed:
        messages.show(Message::waiting(
            QStringLiteral("خطا"),
            result.detail + QStringLiteral("\nبازيابي انجام نشد و اطلاعات فعلي برنامه دست نخورده باقي ماند."),
            MessageIcon::Warning));
        return;
    // The user can cure this by closing the other forms, so the window stays open and the same
    // file can be tried again without choosing it anew.
    case backup::RestoreOutcome::Busy:
        messages.show(Message::waiting(
            QStringLiteral("خطا"), result.detail + QStringLiteral("تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره"),
            MessageIcon::Warning));
        return;
    // Unlike the refusals above, this message makes no promise about the present data; it passes
    // on the detail of the failed copy.
    case backup::RestoreOutcome::CopyFailed:
        messages.show(
            Message::waiting(QStringLiteral("خطا"),
                             QStringLiteral("اشکال در ايجاد نسخه پشتيباني") + QStringLiteral("\r\n") + result.detail,
                             MessageIcon::Error));
        return;
    }
}

// The output is written only after the second prompt, so the caller starts with an empty array. It
// receives UTF-8: eight Persian letters pass the length test and become 16 bytes. A cancelled
// prompt returns false without a message, as the user already knows.
bool BackupWindow::askNewPassphrase(QByteArray* passphrase)
{
    MessageSink& messages = *m_services.messages;
    const QString title = QStringLiteral("رمز عبور نسخه پشتيبان");
    std::optional<QString> first = m_services.dialogs->askSecret(
        this, title,
        QStringLiteral("رمز عبور نسخه پشتيبان را وارد کنيد (دست کم %1 نويسه). بدون اين رمز، نسخه پشتيبان قابل "
                       "بازيابي نيست.")
            .arg(kShortestPassphrase));
    if (!first)
        return false;
    // size() counts UTF-16 units, not bytes: 7 are refused and 8 accepted. Testing before the
    // second prompt spares the user from repeating a passphrase that cannot be used.
    if (first->size() < kShortestPassphrase) {
        wipePassphrase(*first);
        messages.show(Message::waiting(QStringLiteral("خطا"),
                                       QStringLiteral("رمز عبور بايد دست کم %1 نويسه باشد.").arg(kShortestPassphrase),
                                       MessageIcon::Warning));
        return false;
    }
    std::optional<QString> again =
        m_services.dialogs->askSecret(this, title, QStringLiteral("رمز عبور را دوباره وارد کنيد:"));
    // A cancelled second prompt counts as not the same. The comparison is exact, with no trimming,
    // so a trailing blank in one of the two makes them differ.
    const bool same = again && *again == *first;
    *passphrase = same ? first->toUtf8() : QByteArray();
    // Wiping has to wait until the comparison and the conversion above are done, since both still
    // read the text.
    wipePassphrase(*first);
    if (again)
        wipePassphrase(*again);
    // A message appears only when a second passphrase was typed and differs; a cancelled prompt
    // stays silent.
    if (!same && again) {
        messages.show(Message::waiting(QStringLiteral("خطا"),
                                       QStringLiteral("دو رمز عبور وارد شده يکسان نيستند. نسخه پشتيبان تهيه نشد."),
                                       MessageIcon::Warning));
    }
    return same;
}

// The flag is set first, so a close that arrives while finished() is handled does not come back
// here. The signal goes last, when the clock is stopped and the window hidden, and end() touches
// no member after it.
void BackupWindow::end()
{
    m_ending = true;
    m_clock.stop();
    hide();
    emit finished();
}

void BackupWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc is the exit button's key.
    if (event->key() == Qt::Key_Escape) {
        // Going through close() makes Esc obey closeEvent, so it does nothing while a copy runs.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BackupWindow::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // A copy is under way; leaving now would end the program in the middle of it.
        event->ignore();
        return;
    }
    event->accept();
    // After end() has run, a further close is merely accepted. Without this test it would emit
    // finished() a second time.
    if (!m_ending)
        end();
}

} // namespace velor::backup
