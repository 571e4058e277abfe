#include "backup/ui/backup_window.h"

#include "isolation/outside_file.h"
#include "backup/backup.h"
#include "registry/persian_calendar.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "isolation/ui/outside_reading_ui.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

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

const QString kFilter = QStringLiteral("Database Backup (*.mdbB)");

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
        "2- روي دکمه REASTOR کليک کنيد و بازيابي را تاييد کنيد.");
}

} // namespace

BackupWindow::BackupWindow(const widgetkit::Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_clock(this)
{
    widgetkit::startWindow(*this, {"Frmbackup", QStringLiteral("Back up ...  Reastor"),
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint});
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xff, 0xc0, 0x80));
    setPalette(background);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->hide();
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {m_label1, m_label2}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setLayoutDirection(Qt::LeftToRight);
    }
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(new QLabel(QStringLiteral("تاريخ:"), this));
    clockRow->addWidget(m_label1);
    clockRow->addSpacing(24);
    clockRow->addWidget(new QLabel(QStringLiteral("ساعت:"), this));
    clockRow->addWidget(m_label2);
    clockRow->addStretch();
    layout->addLayout(clockRow, 0, 0, 1, 3);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setMinimumWidth(300);
    auto* b1 = widgetkit::namedButton("b1", QStringLiteral("---"), this);
    auto* backup = widgetkit::namedButton("VisualButtonEx2", QStringLiteral("BACKUP"), this);
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    auto* b2 = widgetkit::namedButton("b2", QStringLiteral("---"), this);
    auto* restoreButton = widgetkit::namedButton("VisualButtonEx3", QStringLiteral("REASTOR"), this);
    // Browse buttons keep their caption and carry a folder, which says what they do.
    b1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b1->setToolTip(QStringLiteral("انتخاب محل ذخيره نسخه پشتيبان"));
    b1->setAccessibleName(b1->toolTip());
    b2->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b2->setToolTip(QStringLiteral("انتخاب فايل پشتيبان براي بازيابي"));
    b2->setAccessibleName(b2->toolTip());
    for (QLineEdit* e : {m_text1, m_text2}) {
        widgetkit::showAsPath(e);
        e->setToolTip(e == m_text1 ? QStringLiteral("محل ذخيره نسخه پشتيبان")
                                   : QStringLiteral("نسخه پشتيباني که بازيابي مي شود"));
        e->setAccessibleName(e->toolTip());
    }
    for (QPushButton* b : {backup, restoreButton})
        b->setMinimumWidth(110);
    layout->addWidget(backup, 1, 0);
    layout->addWidget(m_text1, 1, 1);
    layout->addWidget(b1, 1, 2);
    layout->addWidget(restoreButton, 2, 0);
    layout->addWidget(m_text2, 2, 1);
    layout->addWidget(b2, 2, 2);

    auto* command3 = widgetkit::namedButton("Command3", QStringLiteral("راهنما"), this);
    auto* command1 = widgetkit::namedButton("Command1", QStringLiteral("خروج"), this);
    // A long copy shows how far it has come, in the bottom row so the window keeps its size.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("copyProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(command3);
    bottom->addWidget(m_progress, 1);
    bottom->addStretch();
    bottom->addWidget(command1);
    layout->addLayout(bottom, 3, 0, 1, 3);

    m_frame1 = new QGroupBox(QStringLiteral("راهنما"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto* helpLayout = new QVBoxLayout(m_frame1);
    auto* help = new QPlainTextEdit(helpText(), m_frame1);
    help->setObjectName(QStringLiteral("txtHelp"));
    help->setReadOnly(true);
    help->setMinimumHeight(190);
    widgetkit::alignPersian(help);
    auto* command2 = widgetkit::namedButton("Command2", QStringLiteral("بستن"), m_frame1);
    helpLayout->addWidget(help);
    helpLayout->addWidget(command2, 0, Qt::AlignHCenter);
    layout->addWidget(m_frame1, 4, 0, 1, 3);
    m_frame1->hide();
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_controls = {m_text1, m_text2, b1, b2, backup, restoreButton, command3, command1};
    setMinimumSize(widgetkit::twipsToPixels(7245), widgetkit::twipsToPixels(2940));

    connect(b1, &QPushButton::clicked, this, &BackupWindow::browseDestination);
    connect(b2, &QPushButton::clicked, this, &BackupWindow::browseBackup);
    connect(backup, &QPushButton::clicked, this, &BackupWindow::makeBackup);
    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restore);
    connect(command3, &QPushButton::clicked, this, [this] {
        // The help makes the window taller: it must not run past the screen's bottom.
        m_frame1->show();
        widgetkit::keepOnScreen(*this);
    });
    connect(command2, &QPushButton::clicked, m_frame1, &QWidget::hide);
    connect(command1, &QPushButton::clicked, this, &QWidget::close);

    // Load: skin, clock, date.
    widgetkit::applyCurrentSkin(this, m_services.folder);
    refreshClock();
    m_label1->setText(persian::dateText(QDate::currentDate(), 4));
    m_label3->setText(m_label1->text());
    m_clock.setObjectName(QStringLiteral("clockTimer"));
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &BackupWindow::refreshClock);
    m_clock.start();
}

void BackupWindow::refreshClock()
{
    m_label2->setText(backup::clockText(QTime::currentTime()));
}

void BackupWindow::browseDestination()
{
    const QString backFolder = programPath(m_services.folder, schema::kBackupFolder);
    const QString proposed = backFolder + u'/' + backup::proposedBackupName(m_label3->text(), m_label2->text());
    const QString chosen =
        m_services.dialogs->saveFileName(this, QStringLiteral("محل ذخيره نسخه پشتيبان"), proposed, kFilter);
    if (!chosen.isEmpty())
        m_text1->setText(QDir::toNativeSeparators(chosen));
}

void BackupWindow::browseBackup()
{
    const QString backFolder = programPath(m_services.folder, schema::kBackupFolder);
    const QString chosen =
        m_services.dialogs->openFileName(this, QStringLiteral("انتخاب نسخه پشتيبان"), backFolder, kFilter);
    if (!chosen.isEmpty())
        m_text2->setText(QDir::toNativeSeparators(chosen));
}

void BackupWindow::setBusy(bool busy)
{
    // While a copy runs, events are processed between blocks; no second copy may start then.
    m_busy = busy;
    for (QWidget* control : m_controls)
        control->setEnabled(!busy);
    if (!busy)
        m_progress->hide();
}

backup::CopyHooks BackupWindow::copyHooks(const QString& source)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return backup::keepResponsive(QFileInfo(source).size(), [this, started](qint64 copied, qint64 total) {
        // A copy over in a moment shows no bar at all.
        if (total <= 0 || started->elapsed() < kProgressDelayMs)
            return;
        m_progress->setValue(int(copied * 1000 / total));
        m_progress->show();
    });
}

QString BackupWindow::withServerNote(const QString& text) const
{
    const QString note = backup::serverBackupNote(m_services.folder);
    return note.isEmpty() ? text : text + u'\n' + note;
}

void BackupWindow::makeBackup()
{
    MessageSink& messages = *m_services.messages;
    const QString destination = QDir::fromNativeSeparators(m_text1->text());
    if (destination.isEmpty()) {
        messages.show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"), MessageIcon::Warning));
        return;
    }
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
    setBusy(true);
    QString error;
    const bool copied =
        backup::backupMainDatabase(m_services.folder, destination, &error,
                                   copyHooks(programPath(m_services.folder, schema::fileName(DbFile::Main))));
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

void BackupWindow::restore()
{
    MessageSink& messages = *m_services.messages;
    const QString source = QDir::fromNativeSeparators(m_text2->text());
    if (source.isEmpty()) {
        messages.show(Message::waiting(QStringLiteral("خطا"), QStringLiteral("لطفا مسير فايل مربوطه را وارد کنيد"),
                                       MessageIcon::Warning));
        return;
    }
    // The question names the file and what happens to the examinees now stored; Enter answers "خير".
    // With the examinees on the server it says that only this workstation's file is replaced.
    const QString serverNote = backup::serverBackupNote(m_services.folder);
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
    setBusy(true);
    // The copy is judged in the reader process: a hostile backup costs a refusal, never this one.
    const backup::RestoreResult result =
        backup::restoreMainDatabase(source, m_services.folder, copyHooks(source), [this](const QString& copy) {
            return isolation::toBackupReason(isolation::readOutsideFile(this, isolation::FileKind::Backup, copy));
        });
    setBusy(false);
    switch (result.outcome) {
    case backup::RestoreOutcome::Restored:
        messages.show(
            Message::waiting(QStringLiteral("VELOR"), withServerNote(QStringLiteral("بازيابي اطلاعات انجام شد"))));
        end();
        return;
    case backup::RestoreOutcome::NotMainDatabase:
        messages.show(Message::waiting(
            QStringLiteral("خطا"),
            result.detail + QStringLiteral("\nبازيابي انجام نشد و اطلاعات فعلي برنامه دست نخورده باقي ماند."),
            MessageIcon::Warning));
        return;
    case backup::RestoreOutcome::Busy:
        messages.show(Message::waiting(
            QStringLiteral("خطا"), result.detail + QStringLiteral("تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره"),
            MessageIcon::Warning));
        return;
    case backup::RestoreOutcome::CopyFailed:
        messages.show(
            Message::waiting(QStringLiteral("خطا"),
                             QStringLiteral("اشکال در ايجاد نسخه پشتيباني") + QStringLiteral("\r\n") + result.detail,
                             MessageIcon::Error));
        return;
    }
}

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
    if (!m_ending)
        end();
}

} // namespace velor::backup
