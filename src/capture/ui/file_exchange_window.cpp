#include "capture/ui/file_exchange_window.h"

#include "capture/answer_file.h"
#include "capture/answer_workbook.h"
#include "capture/capture_messages.h"
#include "capture/capture_settings.h"
#include "capture/ui/colon_label.h"
#include "common/bidi.h"
#include "common/messages.h"
#include "common/web_addresses.h"
#include "content/inventory_content.h"
#include "isolation/outside_file.h"
#include "registry/examinee_selection.h"
#include "storage/database.h"
#include "storage/examinee_database.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "isolation/ui/outside_reading_ui.h"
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
    widgetkit::startWindow(*this, {"FrmFaile", QStringLiteral("فايل آزمودني")});
    m_main = openExamineeDatabase(m_services.folder, &m_openError);
    buildWindow();
    widgetkit::applyCurrentSkin(this, m_services.folder);
}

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
    m_printBtn = widgetkit::namedButton("Print_Btn", QStringLiteral("انتخاب آزمودني"), this, QSize(150, 34));
    m_skinLblName = new QLabel(this);
    m_skinLblName->setObjectName(QStringLiteral("SkinLblName"));
    m_skinLblName->setMinimumWidth(220);
    m_skinLblName->setFrameShape(QFrame::StyledPanel);
    m_skinLblName->setMargin(4);
    m_text16 = new QLineEdit(this);
    m_text16->setObjectName(QStringLiteral("Text16"));
    m_text16->setReadOnly(true);
    m_text16->hide();
    examinee->addWidget(m_printBtn);
    examinee->addSpacing(16);
    examinee->addWidget(new ColonLabel(QStringLiteral(": نام آزمودني"), this));
    examinee->addWidget(m_skinLblName, 1);
    layout->addLayout(examinee);

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    auto* options = new QHBoxLayout(m_frame2);
    m_option1 = option("Option1", QStringLiteral(" فايل نرم افزار"), m_frame2);
    m_option2 = option("Option2", QStringLiteral("فايل اكسل"), m_frame2);
    options->addWidget(m_option1);
    options->addSpacing(40);
    options->addWidget(m_option2);
    options->addStretch();
    // The round marks stay visible whatever the skin does to the options' text.
    m_frame2->setStyleSheet(QStringLiteral(
        "QRadioButton::indicator { width: 12px; height: 12px; border: 2px solid palette(text); border-radius: 8px;"
        " background-color: palette(base); }"
        "QRadioButton::indicator:checked { background-color: palette(highlight); }"));
    m_frame2->hide();
    layout->addWidget(m_frame2);

    auto* sources = new QHBoxLayout;
    m_sendBtn = widgetkit::namedButton("Send_Btn", QStringLiteral("انتخاب فايل ارسالي"), this, QSize(150, 34));
    m_sendBtnExcel = widgetkit::namedButton("Send_BtnExcel", QStringLiteral("انتخاب فايل اكسل"), this, QSize(150, 34));
    m_saveBtn = widgetkit::namedButton("Save_Btn", QStringLiteral("ذخيره"), this, QSize(150, 34));
    sources->addWidget(m_sendBtn);
    sources->addWidget(m_sendBtnExcel);
    sources->addWidget(m_saveBtn);
    sources->addStretch();
    layout->addLayout(sources);

    auto* others = new QHBoxLayout;
    m_downBtnExcel =
        widgetkit::namedButton("Down_BtnExcel", QStringLiteral("دانلود فايل خام اكسل"), this, QSize(150, 34));
    m_exitBtn = widgetkit::namedButton("Exit_Btn", QStringLiteral("خروج"), this, QSize(150, 34));
    others->addWidget(m_downBtnExcel);
    others->addStretch();
    others->addWidget(m_exitBtn);
    layout->addLayout(others);

    auto* link = new QLabel(QStringLiteral("لينك دانلود  نرم افزار آزمودني"), this);
    link->setObjectName(QStringLiteral("lblDownload"));
    m_text3 = new QLineEdit(web::kExamineeProgramDownload, this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->setReadOnly(true);
    // An address reads left to right, and can be copied from the box.
    m_text3->setLayoutDirection(Qt::LeftToRight);
    m_text3->setCursorPosition(0);
    layout->addWidget(link);
    layout->addWidget(m_text3);
    layout->addStretch();

    m_sendBtn->setEnabled(false);
    m_sendBtnExcel->setEnabled(false);
    m_saveBtn->setEnabled(false);
    setMinimumWidth(560);

    connect(m_printBtn, &QPushButton::clicked, this, &FileExchangeWindow::select);
    // clicked, not toggled: choosing the option already chosen at an earlier selection still counts.
    connect(m_option1, &QRadioButton::clicked, this, &FileExchangeWindow::chooseAnswerFile);
    connect(m_option2, &QRadioButton::clicked, this, &FileExchangeWindow::chooseWorkbook);
    connect(m_sendBtn, &QPushButton::clicked, this, &FileExchangeWindow::importAnswerFile);
    connect(m_sendBtnExcel, &QPushButton::clicked, this, &FileExchangeWindow::importWorkbook);
    connect(m_saveBtn, &QPushButton::clicked, this, &FileExchangeWindow::save);
    connect(m_downBtnExcel, &QPushButton::clicked, this, &FileExchangeWindow::downloadBlankWorkbook);
    connect(m_exitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool FileExchangeWindow::mayDropImport()
{
    if (!m_unsavedImport)
        return true;
    const MessageAnswer answer = m_services.messages->show(
        Message::unsavedWork(QStringLiteral("پاسخ هاي واردشده از فايل براي آزمودني با كد %1 هنوز ذخيره نشده است.\n"
                                            "آيا پيش از ادامه ذخيره شوند؟")
                                 .arg(m_selectedCode)));
    switch (answer) {
    case MessageAnswer::Save:
        return save();
    case MessageAnswer::Discard:
        m_unsavedImport = false;
        return true;
    default:
        return false;
    }
}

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
    const ExamineeChoice choice = chooseExaminee(*m_main, answer.value_or(QString()));
    if (!choice) {
        // The examinee selected before, if any, stays selected: answers are only ever stored for
        // the examinee whose name is on the window.
        m_services.messages->show(*choice.refusal);
        return;
    }
    const QString& code = choice.code;
    const ExamineeRecord* record = &*choice.record;
    if (!mayDropImport())
        return;
    ensureAnswerRows(*m_main, code);

    m_selectedCode = code;
    m_unsavedImport = false;
    m_text16->setText(code);
    m_skinLblName->setText(bidiIsolated(record->person.firstName) + u' ' + bidiIsolated(record->person.lastName));
    // The options are offered afresh, none of them chosen.
    for (QRadioButton* o : {m_option1, m_option2}) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    m_frame2->show();
    m_sendBtn->setEnabled(true);
    // Answers read for the examinee before are not this examinee's.
    m_saveBtn->setEnabled(false);
}

void FileExchangeWindow::chooseAnswerFile()
{
    m_frame2->hide();
    m_sendBtn->setEnabled(true);
    m_sendBtnExcel->setEnabled(false);
}

void FileExchangeWindow::chooseWorkbook()
{
    m_frame2->hide();
    m_sendBtnExcel->setEnabled(true);
    m_sendBtn->setEnabled(false);
}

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
        m_saveBtn->setEnabled(false);
        m_unsavedImport = false;
        m_services.messages->show(load.message());
        return;
    }
    m_imported = load.answers;
    m_unsavedImport = true;
    m_services.messages->show(load.message());
    m_saveBtn->setEnabled(true);
}

void FileExchangeWindow::importWorkbook()
{
    const QString chosen = m_services.dialogs->openFileName(this, QStringLiteral("انتخاب فايل اكسل"), QString(),
                                                            QStringLiteral("xlsx (*.xlsx);;xls (*.xls)"));
    WorkbookImport workbook;
    if (chosen.isEmpty()) {
        workbook.outcome = WorkbookImport::Outcome::NoFile;
    } else {
        workbook = isolation::toWorkbookImport(isolation::readOutsideFile(this, isolation::FileKind::Workbook, chosen));
    }
    if (workbook.ok())
        m_imported = workbook.answers;
    // After a refusal the answers read before are not what the user now chose: not offered for saving.
    m_saveBtn->setEnabled(workbook.ok());
    m_unsavedImport = workbook.ok();
    m_services.messages->show(workbook.message());
}

bool FileExchangeWindow::save()
{
    if (m_selectedCode.isEmpty())
        return false;
    QString error;
    if (m_main && storeAnswers(*m_main, m_selectedCode, m_imported, &error)) {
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
    const QString proposed =
        QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(QStringLiteral("VELOR-answer-sheet.xlsx"));
    QString chosen = m_services.dialogs->saveFileName(this, QStringLiteral("ذخيره فايل خام اكسل"), proposed,
                                                      QStringLiteral("xlsx (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    if (!chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".xlsx");
    const QString shown = widgetkit::leftToRight(QDir::toNativeSeparators(chosen));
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
