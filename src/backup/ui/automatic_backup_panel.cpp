/*
 * Shows the automatic backup settings in a group box and stores what the user changes. reload()
 * reads them from the program folder into the widgets, the two choose methods replace only the
 * text of their line edit, and save() collects the widgets' values into a new settings object and
 * writes it. Until save() succeeds, edits live in the widgets alone, and a further reload()
 * overwrites them. Closing is left to whoever is connected to closeRequested().
 */
#include "backup/ui/automatic_backup_panel.h"

#include "backup/automatic_backup.h"
#include "backup/backup.h"
#include "widgetkit/widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velor::backup {

namespace {
namespace names {
constexpr char kPanel[] = "FrameAutoBackup";
constexpr char kEnabledBox[] = "chkAutoBackup";
constexpr char kAtExitBox[] = "chkAutoBackupAtExit";
constexpr char kFolderEdit[] = "txtAutoBackupFolder";
constexpr char kFolderButton[] = "cmdAutoBackupFolder";
constexpr char kPassphraseFileEdit[] = "txtAutoBackupPassphraseFile";
constexpr char kPassphraseFileButton[] = "cmdAutoBackupPassphraseFile";
constexpr char kServerNote[] = "lblAutoBackupServer";
constexpr char kSaveButton[] = "cmdAutoBackupSave";
constexpr char kCloseButton[] = "cmdAutoBackupClose";
} // namespace names
} // namespace

AutomaticBackupPanel::AutomaticBackupPanel(const widgetkit::Services& services, QWidget* parent)
    : QGroupBox(QStringLiteral("پشتيبان گيري خودکار"), parent), m_services(services)
{
    setObjectName(QLatin1String(names::kPanel));
    auto* layout = new QGridLayout(this);
    m_enabledBox = new QCheckBox(QStringLiteral("هر روز در اولين اجراي برنامه پشتيبان گرفته شود"), this);
    m_enabledBox->setObjectName(QLatin1String(names::kEnabledBox));
    m_atExitBox = new QCheckBox(QStringLiteral("هنگام خروج از برنامه هم پشتيبان گرفته شود"), this);
    m_atExitBox->setObjectName(QLatin1String(names::kAtExitBox));
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QLatin1String(names::kFolderEdit));
    // A placeholder is not part of text(), so an untouched field is saved as an empty string, not
    // as these words.
    m_folderEdit->setPlaceholderText(QStringLiteral("پوشه Back برنامه"));
    m_passphraseFileEdit = new QLineEdit(this);
    m_passphraseFileEdit->setObjectName(QLatin1String(names::kPassphraseFileEdit));
    m_passphraseFileEdit->setPlaceholderText(QStringLiteral("بدون رمز"));
    for (QLineEdit* e : {m_folderEdit, m_passphraseFileEdit})
        widgetkit::showAsPath(e);
    auto* folderButton = widgetkit::namedButton(names::kFolderButton, QStringLiteral("---"), this);
    auto* passphraseButton = widgetkit::namedButton(names::kPassphraseFileButton, QStringLiteral("---"), this);
    m_serverNote = new QLabel(this);
    m_serverNote->setObjectName(QLatin1String(names::kServerNote));
    m_serverNote->setWordWrap(true);
    // With QLabel's default AutoText, a note that looks like markup would be rendered as rich
    // text; plain text shows it character by character.
    m_serverNote->setTextFormat(Qt::PlainText);
    auto* save = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره"), this);
    auto* close = widgetkit::namedButton(names::kCloseButton, QStringLiteral("خروج"), this);

    layout->addWidget(m_enabledBox, 0, 0, 1, 3);
    layout->addWidget(m_atExitBox, 1, 0, 1, 3);
    auto* folderCaption = new QLabel(QStringLiteral("پوشه نسخه ها:"), this);
    auto* passphraseCaption = new QLabel(QStringLiteral("فايل رمز عبور (رمزدار):"), this);
    widgetkit::captionFor(folderCaption, m_folderEdit);
    widgetkit::captionFor(passphraseCaption, m_passphraseFileEdit);
    folderButton->setAccessibleName(QStringLiteral("انتخاب پوشه نسخه ها"));
    passphraseButton->setAccessibleName(QStringLiteral("انتخاب فايل رمز عبور"));
    // The controls are given by name rather than by pointer, so this call stands after they have
    // been created and named.
    widgetkit::describeControls(
        this,
        {
            {names::kEnabledBox, QStringLiteral("زده: نخستين اجراي هر روز از داده ها نسخه پشتيبان مي گيرد")},
            {names::kAtExitBox, QStringLiteral("زده: هر خروج از برنامه هم نسخه پشتيبان مي گيرد")},
            {names::kFolderEdit, QStringLiteral("پوشه اي كه نسخه هاي خودكار در آن نگه داشته مي شوند؛ خالي: پوشه Back")},
            {names::kFolderButton, QStringLiteral("پوشه نسخه هاي خودكار را در پنجره پوشه ها برمي گزيند")},
            {names::kPassphraseFileEdit, QStringLiteral("فايلي كه رمز نسخه هاي رمزدار در آن است؛ خالي: بدون رمز")},
            {names::kPassphraseFileButton, QStringLiteral("فايل رمز عبور را در پنجره فايل ها برمي گزيند")},
            {names::kSaveButton, QStringLiteral("تنظيمات پشتيبان گيري خودكار را ذخيره مي كند")},
            {names::kCloseButton, QStringLiteral("اين تنظيمات را مي بندد")},
        });

    layout->addWidget(folderCaption, 2, 0);
    layout->addWidget(m_folderEdit, 2, 1);
    layout->addWidget(folderButton, 2, 2);
    layout->addWidget(passphraseCaption, 3, 0);
    layout->addWidget(m_passphraseFileEdit, 3, 1);
    layout->addWidget(passphraseButton, 3, 2);
    layout->addWidget(m_serverNote, 4, 0, 1, 3);
    // Created without a parent because addLayout() below hands it to the grid, which then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons, 5, 0, 1, 3);

    connect(folderButton, &QPushButton::clicked, this, &AutomaticBackupPanel::chooseFolder);
    connect(passphraseButton, &QPushButton::clicked, this, &AutomaticBackupPanel::choosePassphraseFile);
    connect(save, &QPushButton::clicked, this, &AutomaticBackupPanel::save);
    // Signal connected to signal: the panel neither hides itself nor saves, so unsaved edits are
    // not stored by closing.
    connect(close, &QPushButton::clicked, this, &AutomaticBackupPanel::closeRequested);
    // Comes last because reload() writes through the widget members, which have no value until the
    // lines above have set them.
    reload();
}

void AutomaticBackupPanel::reload()
{
    const AutomaticBackupSettings s = AutomaticBackupSettings::read(m_services.folder);
    m_enabledBox->setChecked(s.enabled);
    m_atExitBox->setChecked(s.atExit);
    // The stored folder is shown as it is, not resolved through backupFolder(), so an empty
    // setting stays empty and the placeholder appears. Separators are converted for display only
    // and turned back in save(): on Windows D:/Copies is shown as D:\Copies and stored as
    // D:/Copies again.
    m_folderEdit->setText(QDir::toNativeSeparators(s.folder));
    m_passphraseFileEdit->setText(QDir::toNativeSeparators(s.passphraseFile));
    const QString note = serverBackupNote(m_services.folder);
    // An empty note means there is nothing to warn about, and the label is hidden. Otherwise the
    // note follows a sentence saying that this computer makes no automatic backups; the other
    // controls stay editable.
    m_serverNote->setText(note.isEmpty() ? QString()
                                         : QStringLiteral("پشتيبان گيري خودکار در اين رايانه انجام نمي شود. ") + note);
    m_serverNote->setVisible(!note.isEmpty());
}

void AutomaticBackupPanel::chooseFolder()
{
    // The dialog starts from the stored settings, resolved by backupFolder(), so a path typed but
    // not yet saved does not affect where it opens.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("پوشه نسخه هاي خودکار"),
        AutomaticBackupSettings::read(m_services.folder).backupFolder(m_services.folder));
    // Cancelling gives an empty string, which must not erase the path already in the field.
    if (!chosen.isEmpty())
        m_folderEdit->setText(QDir::toNativeSeparators(chosen));
}

void AutomaticBackupPanel::choosePassphraseFile()
{
    // Only the path is taken; the chosen file is not opened or checked here.
    const QString chosen = m_services.dialogs->openFileName(this, QStringLiteral("فايل رمز عبور"), m_services.folder,
                                                            QStringLiteral("Text (*.txt);;All files (*)"));
    if (!chosen.isEmpty())
        m_passphraseFileEdit->setText(QDir::toNativeSeparators(chosen));
}

void AutomaticBackupPanel::save()
{
    // Starts from the defaults, not from the stored settings, so a setting added later needs its
    // own line here and in reload() to survive a save.
    AutomaticBackupSettings s;
    s.enabled = m_enabledBox->isChecked();
    s.atExit = m_atExitBox->isChecked();
    // Trimming makes a field of spaces count as empty, and "  D:\Copies " becomes D:/Copies on
    // Windows. Whether the path exists is not checked here.
    s.folder = QDir::fromNativeSeparators(m_folderEdit->text().trimmed());
    s.passphraseFile = QDir::fromNativeSeparators(m_passphraseFileEdit->text().trimmed());
    QString error;
    if (!s.save(m_services.folder, &error)) {
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"), error, MessageIcon::Warning));
        // The widgets keep their values after a failure, so the user can correct them and save
        // again.
        return;
    }
    m_services.messages->show(
        Message::waiting(QStringLiteral("VELOR"), QStringLiteral("تنظيمات پشتيبان گيري خودکار ذخيره شد.")));
}

} // namespace velor::backup
