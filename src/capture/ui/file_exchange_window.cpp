/*
 * Brings one examinee's answers in from a file, holds them in memory, and writes them to the main
 * database only when saved. select() has to come first: it fixes m_selectedCode, the code save()
 * stores under, and opens the way to the imports. An import that succeeds fills m_imported and
 * m_importedWay, raises m_unsavedImport and enables the save button; one that fails lowers the
 * flag and disables the button. Changing examinee and closing both pass through mayDropImport(),
 * which may itself call save(). Writing the blank workbook uses none of this state and works
 * before an examinee is selected.
 */
#include "capture/ui/file_exchange_window.h"

#include "capture/answer_file.h"
#include "capture/answer_workbook.h"
#include "capture/capture_messages.h"
#include "capture/capture_settings.h"
#include "capture/ui/colon_label.h"
#include "capture/ui/unsaved_answers.h"
#include "common/bidi.h"
#include "common/messages.h"
#include "common/web_addresses.h"
#include "content/inventory_content.h"
#include "isolation/outside_file.h"
#include "isolation/ui/outside_reading_ui.h"
#include "registry/examinee_selection.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace velor::capture {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmFaile";
constexpr char kSelectButton[] = "Print_Btn";
constexpr char kNameLabel[] = "SkinLblName";
constexpr char kCodeEdit[] = "Text16";
constexpr char kSourcePanel[] = "Frame2";
constexpr char kAnswerFileChoice[] = "Option1";
constexpr char kWorkbookChoice[] = "Option2";
constexpr char kAnswerFileButton[] = "Send_Btn";
constexpr char kWorkbookButton[] = "Send_BtnExcel";
constexpr char kSaveButton[] = "Save_Btn";
constexpr char kBlankWorkbookButton[] = "Down_BtnExcel";
constexpr char kExitButton[] = "Exit_Btn";
constexpr char kDownloadLabel[] = "lblDownload";
constexpr char kDownloadAddressEdit[] = "Text3";
} // namespace names

QRadioButton* option(const char* name, const QString& caption, QWidget* parent)
{
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    return o;
}

} // namespace

FileExchangeWindow::FileExchangeWindow(const widgetkit::Services& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("فايل آزمودني")});
    // May leave m_main null with the reason in m_openError. The window is still built in that
    // case, and run() passes both on, so code that uses m_main has to allow for null.
    m_main = openExamineeDatabase(m_services.folder, &m_openError);
    buildWindow();
    widgetkit::applyCurrentSkin(this, m_services.folder);
}

// Defined in this file, so the members are destroyed where the database header is in view.
FileExchangeWindow::~FileExchangeWindow() = default;

int FileExchangeWindow::run()
{
    return widgetkit::runWithMainDatabase(m_services, *this, m_main != nullptr, QStringLiteral("فايل آزمودني"),
                                          m_openError);
}

void FileExchangeWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto* examinee = new QHBoxLayout;
    m_selectButton =
        widgetkit::namedButton(names::kSelectButton, QStringLiteral("انتخاب آزمودني"), this, QSize(150, 34));
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QLatin1String(names::kNameLabel));
    m_nameLabel->setAccessibleName(QStringLiteral("نام آزمودني"));
    m_nameLabel->setMinimumWidth(220);
    m_nameLabel->setFrameShape(QFrame::StyledPanel);
    m_nameLabel->setMargin(4);
    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QLatin1String(names::kCodeEdit));
    // The code box is hidden and belongs to no layout. It mirrors the selected code under its
    // object name, while save() reads m_selectedCode, so changing this box alone would not change
    // whose answers are stored.
    m_codeEdit->setReadOnly(true);
    m_codeEdit->hide();
    examinee->addWidget(m_selectButton);
    examinee->addSpacing(16);
    examinee->addWidget(new ColonLabel(QStringLiteral(": نام آزمودني"), this));
    examinee->addWidget(m_nameLabel, 1);
    layout->addLayout(examinee);

    m_sourcePanel = new QGroupBox(this);
    m_sourcePanel->setObjectName(QLatin1String(names::kSourcePanel));
    auto* options = new QHBoxLayout(m_sourcePanel);
    // Both options need the same parent: Qt makes radio buttons exclusive among siblings, so
    // checking one unchecks the other.
    m_answerFileChoice = option(names::kAnswerFileChoice, QStringLiteral(" فايل نرم افزار"), m_sourcePanel);
    m_workbookChoice = option(names::kWorkbookChoice, QStringLiteral("فايل اكسل"), m_sourcePanel);
    options->addWidget(m_answerFileChoice);
    options->addSpacing(40);
    options->addWidget(m_workbookChoice);
    options->addStretch();
    // The round marks stay visible whatever the skin does to the options' text.
    m_sourcePanel->setStyleSheet(QStringLiteral(
        "QRadioButton::indicator { width: 12px; height: 12px; border: 2px solid palette(text); border-radius: 8px;"
        " background-color: palette(base); }"
        "QRadioButton::indicator:checked { background-color: palette(highlight); }"));
    // Hidden until select() has an examinee to read answers for.
    m_sourcePanel->hide();
    layout->addWidget(m_sourcePanel);

    auto* sources = new QHBoxLayout;
    m_answerFileButton =
        widgetkit::namedButton(names::kAnswerFileButton, QStringLiteral("انتخاب فايل ارسالي"), this, QSize(150, 34));
    m_workbookButton =
        widgetkit::namedButton(names::kWorkbookButton, QStringLiteral("انتخاب فايل اكسل"), this, QSize(150, 34));
    m_saveButton = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره"), this, QSize(150, 34));
    sources->addWidget(m_answerFileButton);
    sources->addWidget(m_workbookButton);
    sources->addWidget(m_saveButton);
    sources->addStretch();
    layout->addLayout(sources);

    auto* others = new QHBoxLayout;
    m_blankWorkbookButton = widgetkit::namedButton(names::kBlankWorkbookButton, QStringLiteral("دانلود فايل خام اكسل"),
                                                   this, QSize(150, 34));
    m_exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this, QSize(150, 34));
    others->addWidget(m_blankWorkbookButton);
    others->addStretch();
    others->addWidget(m_exitButton);
    layout->addLayout(others);

    auto* link = new QLabel(QStringLiteral("لينك دانلود  نرم افزار آزمودني"), this);
    link->setObjectName(QLatin1String(names::kDownloadLabel));
    m_downloadAddressEdit = new QLineEdit(web::kExamineeProgramDownload, this);
    m_downloadAddressEdit->setObjectName(QLatin1String(names::kDownloadAddressEdit));
    m_downloadAddressEdit->setReadOnly(true);
    m_downloadAddressEdit->setAccessibleName(QStringLiteral("لينك دانلود نرم افزار آزمودني"));
    // An address reads left to right, and can be copied from the box.
    m_downloadAddressEdit->setLayoutDirection(Qt::LeftToRight);
    // A line edit scrolls to its cursor, so position 0 shows the start of an address too long for
    // the box.
    m_downloadAddressEdit->setCursorPosition(0);
    layout->addWidget(link);
    layout->addWidget(m_downloadAddressEdit);
    layout->addStretch();

    // Each of these waits for an earlier step: select() enables the answer file button, choosing
    // the workbook option enables the workbook button, and a successful import enables saving.
    m_answerFileButton->setEnabled(false);
    m_workbookButton->setEnabled(false);
    m_saveButton->setEnabled(false);
    setMinimumWidth(560);

    widgetkit::describeControls(
        this,
        {
            {names::kSelectButton,
             QStringLiteral("كد آزمودني را مي پرسد و او را براي وارد كردن پاسخ ها انتخاب مي كند")},
            {names::kAnswerFileChoice, QStringLiteral("پاسخ ها از فايلي كه نرم افزار آزمودني فرستاده خوانده مي شود")},
            {names::kWorkbookChoice, QStringLiteral("پاسخ ها از فايل اكسل پر شده خوانده مي شود")},
            {names::kAnswerFileButton, QStringLiteral("فايل پاسخ نرم افزار آزمودني را برمي گزيند و مي خواند")},
            {names::kWorkbookButton, QStringLiteral("فايل اكسل پاسخ ها را برمي گزيند و مي خواند")},
            {names::kSaveButton, QStringLiteral("پاسخ هاي خوانده شده را براي آزمودني ذخيره مي كند")},
            {names::kBlankWorkbookButton, QStringLiteral("فايل اكسل خالي پاسخنامه را براي پر كردن ذخيره مي كند")},
            {names::kExitButton, QStringLiteral("پنجره فايل آزمودني را مي بندد")},
            {names::kDownloadAddressEdit, QStringLiteral("نشاني دانلود نرم افزار آزمودني، براي كپي كردن")},
        });

    connect(m_selectButton, &QPushButton::clicked, this, &FileExchangeWindow::select);
    // toggled, not clicked: a screen reader's toggle chooses as a click does. Selecting an examinee
    // clears both, so choosing again always counts.
    connect(m_answerFileChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseAnswerFile();
    });
    connect(m_workbookChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseWorkbook();
    });
    connect(m_answerFileButton, &QPushButton::clicked, this, &FileExchangeWindow::importAnswerFile);
    connect(m_workbookButton, &QPushButton::clicked, this, &FileExchangeWindow::importWorkbook);
    connect(m_saveButton, &QPushButton::clicked, this, &FileExchangeWindow::save);
    connect(m_blankWorkbookButton, &QPushButton::clicked, this, &FileExchangeWindow::downloadBlankWorkbook);
    // reject() is virtual, so this connection reaches FileExchangeWindow::reject() and the exit
    // button asks about an unsaved import just as Escape does.
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true when the imported answers may be replaced or abandoned, at once if none are
// waiting. Otherwise the user is asked, with save() handed over as the way to store them. On false
// the caller must stop and leave everything as it was; the flag stays up, so the next attempt asks
// again.
bool FileExchangeWindow::mayDropImport()
{
    if (!m_unsavedImport)
        return true;
    if (!mayLeaveUnsavedAnswers(m_services, QStringLiteral("پاسخ هاي واردشده از فايل"), m_selectedCode,
                                [this] { return save(); }))
        return false;
    m_unsavedImport = false; // saved, or let go
    return true;
}

// Qt sends Escape and the window frame's close button here too, so returning without calling the
// base class keeps the window open with its import intact.
void FileExchangeWindow::reject()
{
    if (!mayDropImport())
        return;
    QDialog::reject();
}

void FileExchangeWindow::select()
{
    const std::optional<QString> answer =
        m_services.dialogs->askText(this, QStringLiteral("Enter Code "), QStringLiteral(" Plese Insert Code "));
    if (!m_main)
        return;
    // A cancelled prompt is passed on as an empty code, so it takes the same path as a typed one.
    // The result holds either a refusal or a record, and each is dereferenced only on its own
    // branch.
    const ExamineeChoice choice = chooseExaminee(*m_main, answer.value_or(QString()));
    if (!choice) {
        // The examinee selected before, if any, stays selected: answers are only ever stored for
        // the examinee whose name is on the window.
        m_services.messages->show(*choice.refusal);
        return;
    }
    const QString& code = choice.code;
    const ExamineeRecord* record = &*choice.record;
    // Must run while m_selectedCode still names the previous examinee, because save() stores under
    // that code. If answers were read for 12 and the user now selects 15, saving at this question
    // writes them to 12, and only then does the window move to 15. Asked after the assignment
    // below, it would store 12's answers under 15.
    if (!mayDropImport())
        return;
    ensureAnswerRows(*m_main, code);

    m_selectedCode = code;
    m_unsavedImport = false;
    m_codeEdit->setText(code);
    // Each name is isolated on its own, so the direction of one cannot reorder the other or the
    // space between them.
    m_nameLabel->setText(bidiIsolated(record->person.firstName) + u' ' + bidiIsolated(record->person.lastName));
    // The options are offered afresh, none of them chosen.
    for (QRadioButton* o : {m_answerFileChoice, m_workbookChoice}) {
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is
        // lifted for the moment of clearing. Without this the earlier choice would stay checked,
        // and clicking it again would send no toggled signal.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    m_sourcePanel->show();
    m_answerFileButton->setEnabled(true);
    // Answers read for the examinee before are not this examinee's.
    m_saveButton->setEnabled(false);
}

void FileExchangeWindow::chooseAnswerFile()
{
    // The choices stay in sight, so the other source can still be chosen.
    m_answerFileButton->setEnabled(true);
    // Just one import button is enabled after a choice, so the file read is of the kind the
    // checked option names.
    m_workbookButton->setEnabled(false);
}

void FileExchangeWindow::chooseWorkbook()
{
    m_workbookButton->setEnabled(true);
    m_answerFileButton->setEnabled(false);
}

// Runs from picking the file to having answers ready to save. loadAnswerFile() is given a function
// that does the actual reading, and m_imported is replaced only when the whole load succeeds.
void FileExchangeWindow::importAnswerFile()
{
    const QString chosen = m_services.dialogs->openFileName(this, QStringLiteral("انتخاب فايل"), QString(),
                                                            QStringLiteral("File (*.VELOR *.velor)"));
    // A cancelled dialog changes nothing and says nothing.
    if (chosen.isEmpty())
        return;
    // The copy is read in the reader process: whatever the file holds cannot touch this one.
    const AnswerFileLoad load = loadAnswerFile(m_services.folder, chosen, [this](const QString& copy) {
        return isolation::toAnswerFileRead(isolation::readOutsideFile(this, isolation::FileKind::AnswerFile, copy));
    });
    if (!load.ok) {
        // What was read before is not what the user now chose: it is not offered for saving.
        m_saveButton->setEnabled(false);
        // m_imported keeps its old content here. Lowering the flag and disabling the button are
        // what put it out of reach, so the two must change together.
        m_unsavedImport = false;
        m_services.messages->show(load.message());
        return;
    }
    m_imported = load.answers;
    m_importedWay = AnswerWay::AnswerFile;
    m_unsavedImport = true;
    m_services.messages->show(load.message());
    m_saveButton->setEnabled(true);
}

void FileExchangeWindow::importWorkbook()
{
    const QString chosen = m_services.dialogs->openFileName(this, QStringLiteral("انتخاب فايل اكسل"), QString(),
                                                            QStringLiteral("xlsx (*.xlsx);;xls (*.xls)"));
    // A cancelled dialog is turned into an outcome of its own instead of returning early, so it
    // passes through the same button, flag and message steps as a file that was read.
    WorkbookImport workbook;
    if (chosen.isEmpty()) {
        workbook.outcome = WorkbookImport::Outcome::NoFile;
    } else {
        workbook = isolation::toWorkbookImport(isolation::readOutsideFile(this, isolation::FileKind::Workbook, chosen));
    }
    if (workbook.ok()) {
        m_imported = workbook.answers;
        m_importedWay = AnswerWay::Workbook;
    }
    // After a refusal the answers read before are not what the user now chose: not offered for saving.
    m_saveButton->setEnabled(workbook.ok());
    m_unsavedImport = workbook.ok();
    m_services.messages->show(workbook.message());
}

// Called by the save button and, through mayDropImport(), before answers are dropped. The result
// tells the latter whether it may go on. On failure m_unsavedImport stays raised, so the answers
// can be saved again and closing still asks about them.
bool FileExchangeWindow::save()
{
    if (m_selectedCode.isEmpty())
        return false;
    QString error;
    // The null test comes first, so storeAnswers() is not reached without a database;
    // m_importedWay goes along to record which kind of file the answers came from.
    if (m_main && storeAnswers(*m_main, m_selectedCode, m_imported, m_importedWay, &error)) {
        m_unsavedImport = false;
        m_services.messages->show(messages::answersStored());
        return true;
    }
    m_services.messages->show(messages::answersNotStored(error));
    return false;
}

void FileExchangeWindow::downloadBlankWorkbook()
{
    // The program writes the blank workbook itself: no address to reach, the clinic gets it at once.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the proposal falls back to the home folder.
    const QString proposed =
        QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(QStringLiteral("VELOR-answer-sheet.xlsx"));
    QString chosen = m_services.dialogs->saveFileName(this, QStringLiteral("ذخيره فايل خام اكسل"), proposed,
                                                      QStringLiteral("xlsx (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    // "sheet" becomes "sheet.xlsx" and "sheet.XLSX" stays as typed, but "sheet.xls" becomes
    // "sheet.xls.xlsx", since only the full ending counts.
    if (!chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".xlsx");
    // For messages only; the file is written to the path in chosen.
    const QString shown = widgetkit::leftToRight(QDir::toNativeSeparators(chosen));
    // Checked after the ending is added, on the name that will really be written: typing "sheet"
    // beside an existing "sheet.xlsx" asks here. Any answer but Yes leaves that file alone.
    if (QFileInfo::exists(chosen)) {
        const MessageAnswer replace = m_services.messages->show(Message::question(
            QStringLiteral("پيام"), QStringLiteral("فايلي با اين نام وجود دارد. جايگزين شود؟") + u'\n' + shown));
        if (replace != MessageAnswer::Yes)
            return;
    }
    QString error;
    if (!writeBlankWorkbook(chosen, InventoryContent::builtIn(), &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("فايل خام اكسل ساخته نشد.") + u'\n' + shown + u'\n' + error,
            MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::waiting(
        QStringLiteral("پيام"), QStringLiteral("فايل خام اكسل ذخيره شد:") + u'\n' + shown, MessageIcon::Information));
}

} // namespace velor::capture
