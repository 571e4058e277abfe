/*
 * Builds the form that picks a batch of examinees, checks what was typed and runs the batch that
 * writes their reports. The constructor opens the databases and only remembers the outcome, which
 * run() hands on later. makeReports() turns the boxes into a ReportChoice, has the listing look up
 * the examinees and passes them to writeReports(). The callback given to writeReports() handles
 * pending events on the same thread, so the window's own slots can run in the middle of a batch.
 * m_running keeps such calls from starting a second batch or closing the window, and
 * m_cancelRequested carries a stop request back to the callback.
 */
#include "report/ui/reports_window.h"

#include "common/bidi.h"
#include "common/digits.h"
#include "storage/examinee.h"
#include "storage/examinee_listing.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velor::report {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
// A control gets its name when it is made and is looked up by it again in the describeControls()
// table, so both places use the same constant.
constexpr char kWindow[] = "FrmReports";
constexpr char kFromDate[] = "txtFromDate";
constexpr char kUntilDate[] = "txtUntilDate";
constexpr char kGroup[] = "cboGroup";
constexpr char kCodes[] = "txtCodes";
constexpr char kFolder[] = "txtOutFolder";
constexpr char kFolderButton[] = "cmdOutFolder";
constexpr char kPdf[] = "chkPdf";
constexpr char kWord[] = "chkWord";
constexpr char kStart[] = "cmdMakeReports";
constexpr char kCancel[] = "cmdCancelReports";
constexpr char kClose[] = "cmdCloseReports";
constexpr char kProgress[] = "prgReports";
constexpr char kSkipped[] = "lstSkipped";
} // namespace names

// The label comes back unplaced; addRow puts it into the grid.
QLabel* captionOf(const QString& text, QWidget* field, QWidget* parent)
{
    QLabel* caption = widgetkit::fieldLabel(text, parent);
    widgetkit::captionFor(caption, field);
    return caption;
}

} // namespace

ReportsWindow::ReportsWindow(const widgetkit::Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_maker(services.folder)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("گزارش گروهي آزمودني ها")});
    // A failed open does not end the construction: all controls are still made, and the error text
    // waits in m_openError until run().
    m_ready = m_maker.open(&m_openError);

    const auto lineEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    m_fromDateEdit = lineEdit(names::kFromDate);
    m_untilDateEdit = lineEdit(names::kUntilDate);
    for (QLineEdit* date : {m_fromDateEdit, m_untilDateEdit}) {
        date->setPlaceholderText(QStringLiteral("1403/05/20"));
        widgetkit::showAsPath(date); // a date reads left to right, as the program shows it
    }
    m_groupBox = new QComboBox(this);
    m_groupBox->setObjectName(QLatin1String(names::kGroup));
    // The empty string stored with this entry is what makeReports() takes as no choice of group;
    // the other entries store their own text.
    m_groupBox->addItem(QStringLiteral("همه گروه ها"), QString());
    for (const QString& group : vocab::groups())
        m_groupBox->addItem(group, group);
    m_codesEdit = lineEdit(names::kCodes);
    m_codesEdit->setPlaceholderText(QStringLiteral("مثلا 12 15 20"));
    m_folderEdit = lineEdit(names::kFolder);
    widgetkit::showAsPath(m_folderEdit);
    // Only a suggestion: the folder is not created until makeReports() calls mkpath().
    m_folderEdit->setText(QDir::home().filePath(QStringLiteral("VELOR-reports")));
    m_folderButton = widgetkit::namedButton(names::kFolderButton, QStringLiteral("انتخاب پوشه"), this);
    m_pdfBox = new QCheckBox(QStringLiteral("PDF"), this);
    m_pdfBox->setObjectName(QLatin1String(names::kPdf));
    // With PDF ticked from the start, an untouched form already passes the check that at least one
    // format is chosen.
    m_pdfBox->setChecked(true);
    m_wordBox = new QCheckBox(QStringLiteral("Word"), this);
    m_wordBox->setObjectName(QLatin1String(names::kWord));
    m_startButton = widgetkit::namedButton(names::kStart, QStringLiteral("ساختن گزارش ها"), this);
    m_cancelButton = widgetkit::namedButton(names::kCancel, QStringLiteral("انصراف"), this);
    // Agrees with m_running being false; from here on setRunning() keeps this button opposite to
    // the other controls.
    m_cancelButton->setEnabled(false);
    m_closeButton = widgetkit::namedButton(names::kClose, QStringLiteral("بستن"), this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QLatin1String(names::kProgress));
    m_progress->setAccessibleName(QStringLiteral("پيشرفت ساختن گزارش ها"));
    m_progress->setValue(0);
    m_skippedList = new QListWidget(this);
    m_skippedList->setObjectName(QLatin1String(names::kSkipped));

    auto* grid = new QGridLayout;
    int row = 0;
    // Takes row by reference, so each call fills the next grid line. The formats line is added by
    // hand after the last call because it is a layout without a caption; it goes into column 1 to
    // line up with the fields.
    const auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(captionOf(caption, field, this), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow(QStringLiteral(":از تاريخ آزمون"), m_fromDateEdit);
    addRow(QStringLiteral(":تا تاريخ آزمون"), m_untilDateEdit);
    addRow(QStringLiteral(":گروه"), m_groupBox);
    addRow(QStringLiteral(":كدهاي آزمودني"), m_codesEdit);
    addRow(QStringLiteral(":پوشه گزارش ها"), m_folderEdit, m_folderButton);
    auto* formats = new QHBoxLayout;
    formats->addWidget(m_pdfBox);
    formats->addWidget(m_wordBox);
    formats->addStretch();
    grid->addLayout(formats, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);

    auto* skippedCaption = new QLabel(QStringLiteral("آزمودني هاي بدون نمره نهايي (گزارش ساخته نشد):"), this);
    // This caption stands above the list and not in the grid, so its buddy and the list's
    // accessible name are set by hand.
    skippedCaption->setBuddy(m_skippedList);
    m_skippedList->setAccessibleName(widgetkit::spokenCaption(skippedCaption->text()));

    // The keys are the object names given above, so this has to come after the controls are made.
    widgetkit::describeControls(
        this,
        {
            {names::kFromDate, QStringLiteral("نخستين تاريخ شمسي آزمون ها، مانند 1403/05/20؛ مي تواند خالي بماند")},
            {names::kUntilDate, QStringLiteral("واپسين تاريخ شمسي آزمون ها، مانند 1403/05/20؛ مي تواند خالي بماند")},
            {names::kGroup, QStringLiteral("گزارش ها را به آزمودني هاي يك گروه محدود مي كند")},
            {names::kCodes, QStringLiteral("كدهاي آزمودني با فاصله يا ويرگول؛ مي تواند خالي بماند")},
            {names::kFolder, QStringLiteral("پوشه اي كه فايل هاي گزارش در آن نوشته مي شوند")},
            {names::kFolderButton, QStringLiteral("پوشه گزارش ها را در پنجره پوشه ها برمي گزيند")},
            {names::kPdf, QStringLiteral("زده: از هر آزمودني يك فايل PDF ساخته مي شود")},
            {names::kWord, QStringLiteral("زده: از هر آزمودني يك فايل Word ساخته مي شود")},
            {names::kStart, QStringLiteral("گزارش آزمودني هاي برگزيده را در پوشه مي سازد")},
            {names::kCancel, QStringLiteral("ساختن گزارش ها را متوقف مي كند")},
            {names::kClose, QStringLiteral("پنجره گزارش گروهي را مي بندد")},
            {names::kProgress, QStringLiteral("چند گزارش از همه ساخته شده است")},
            {names::kSkipped, QStringLiteral("كد آزمودني هايي كه هنوز نمره گذاري نشده اند")},
        });

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    column->addWidget(m_progress);
    column->addWidget(skippedCaption);
    // The stretch factor sends extra height to the list when the window grows.
    column->addWidget(m_skippedList, 1);
    resize(560, 520);

    connect(m_folderButton, &QPushButton::clicked, this, &ReportsWindow::chooseFolder);
    connect(m_startButton, &QPushButton::clicked, this, &ReportsWindow::makeReports);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReportsWindow::cancel);
    // reject() is virtual, so the click still reaches ReportsWindow::reject() and its check for a
    // run in progress.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, when the controls exist and carry the object names that the style sheets select
    // by.
    widgetkit::applyCurrentSkin(this, m_services.folder);
}

ReportsWindow::~ReportsWindow() = default;

// Nothing is opened here; the result and the error text kept by the constructor are handed over
// with the window.
int ReportsWindow::run()
{
    return widgetkit::runWithMainDatabase(m_services, *this, m_ready, QStringLiteral("گزارش گروهي"), m_openError);
}

// The dialog starts from the path now in the box, and an empty answer leaves that path as it was.
// Without a dialogs service the button does nothing.
void ReportsWindow::chooseFolder()
{
    if (!m_services.dialogs)
        return;
    const QString folder =
        m_services.dialogs->existingFolder(this, QStringLiteral("پوشه گزارش ها"), m_folderEdit->text());
    if (!folder.isEmpty())
        m_folderEdit->setText(folder);
}

// Locks the form for a run and unlocks it afterwards. The lock matters because events are handled
// during the run, so the boxes could otherwise be changed or the start button pressed again.
// Cancel is enabled before it is given the focus, since a disabled widget cannot take it.
void ReportsWindow::setRunning(bool running)
{
    m_running = running;
    // The list's type is spelled out because the pointers are of different widget classes and no
    // common element type could be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_fromDateEdit, m_untilDateEdit, m_groupBox, m_codesEdit, m_folderEdit,
                                         m_folderButton, m_pdfBox, m_wordBox, m_startButton, m_closeButton})
        w->setEnabled(!running);
    m_cancelButton->setEnabled(running);
    if (running)
        m_cancelButton->setFocus();
}

// Checks the form, looks up the examinees, then writes. A return before setRunning(true) leaves
// the skipped list and m_outcome of the previous run as they were.
void ReportsWindow::makeReports()
{
    if (m_running)
        return;
    const auto refuse = [this](const QString& text, QWidget* focus) {
        m_services.messages->show(Message::waiting(QStringLiteral("پيام"), text, MessageIcon::Warning));
        focus->setFocus();
    };
    ReportChoice choice;
    // Each date box is paired with the field it fills, so both get the same check. An empty box
    // leaves its field empty and is not an error.
    for (const auto& [edit, stored] :
         {std::pair{m_fromDateEdit, &choice.fromDate}, std::pair{m_untilDateEdit, &choice.untilDate}}) {
        if (edit->text().trimmed().isEmpty())
            continue;
        // The choice receives the form that storedTestDate() returns, not the text as typed.
        const std::optional<QString> date = storedTestDate(edit->text());
        if (!date)
            return refuse(QStringLiteral("تاريخ را به صورت سال/ماه/روز شمسي بنويسيد، مانند 1403/05/20."), edit);
        *stored = *date;
    }
    choice.group = m_groupBox->currentData().toString();
    // A run of separators counts as one, and empty parts are dropped: "12, 15;;20 " gives 12, 15
    // and 20.
    static const QRegularExpression separators(QStringLiteral("[\\s,،;]+"));
    for (const QString& typed : m_codesEdit->text().split(separators, Qt::SkipEmptyParts)) {
        // An empty result means the piece is not a number. One such piece refuses the whole
        // request, and the message quotes it as typed, isolated so that it does not disturb the
        // order of the Persian sentence.
        const QString code = numberTextOf(typed);
        if (code.isEmpty())
            return refuse(QStringLiteral("كد آزمودني فقط رقم است: %1").arg(bidiIsolated(typed)), m_codesEdit);
        choice.codes << code;
    }
    // An untouched form is refused here, as the entry for all groups counts as empty too.
    if (choice.fromDate.isEmpty() && choice.untilDate.isEmpty() && choice.group.isEmpty() && choice.codes.isEmpty())
        return refuse(QStringLiteral("بازه تاريخ، گروه يا كدهاي آزمودني را مشخص كنيد."), m_fromDateEdit);
    if (!m_pdfBox->isChecked() && !m_wordBox->isChecked())
        return refuse(QStringLiteral("دست كم يكي از PDF يا Word را انتخاب كنيد."), m_pdfBox);
    const QString folder = m_folderEdit->text().trimmed();
    // mkpath() also succeeds when the folder already exists. It stands after the other checks so
    // that a refused form leaves no new folder behind.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return refuse(QStringLiteral("پوشه گزارش ها ساخته نشد:\n") + widgetkit::leftToRight(folder), m_folderEdit);

    ExamineeListing listing(m_maker.examinees());
    const std::optional<QList<ListedExaminee>> chosen = listing.chosenExaminees(choice);
    // No value means that reading failed, while an empty list means that nobody matched; each has
    // its own message.
    if (!chosen) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("فهرست آزمودني ها خوانده نشد.\n") + listing.lastError(),
            MessageIcon::Warning));
        return;
    }
    if (chosen->isEmpty()) {
        m_services.messages->show(Message::waiting(QStringLiteral("پيام"),
                                                   QStringLiteral("هيچ آزمودني با اين مشخصات ثبت نشده است."),
                                                   MessageIcon::Information));
        return;
    }

    m_skippedList->clear();
    // The bar counts examinees, not files, so ticking both formats does not make it longer.
    m_progress->setRange(0, int(chosen->size()));
    m_progress->setValue(0);
    // A request left from an earlier run, or made while none was going, would otherwise stop this
    // one at the first callback.
    m_cancelRequested = false;
    setRunning(true);
    ReportRun run;
    run.outFolder = folder;
    run.pdf = m_pdfBox->isChecked();
    run.docx = m_wordBox->isChecked();
    // Returning false ends the run. The flag is read after the events are handled, so a cancel
    // pressed just now counts at once and not one examinee later.
    m_outcome = writeReports(m_maker, *chosen, run, [this](int done, int) {
        m_progress->setValue(done);
        // Between examinees the window answers: the progress shows and cancel can be pressed.
        QCoreApplication::processEvents();
        return !m_cancelRequested;
    });
    setRunning(false);

    // as_const keeps the loop from detaching, and so copying, the shared Qt list.
    for (const SkippedExaminee& s : std::as_const(m_outcome.skipped))
        m_skippedList->addItem(s.code + QStringLiteral(" - ") + bidiIsolated(s.name));
    // The summary grows in both directions: 8 files, 2 skipped and a cancel give the stopped line
    // first, then the 8 files, then the 2 examinees.
    QString summary = QStringLiteral("%1 فايل در پوشه گزارش ها نوشته شد.").arg(m_outcome.written.size());
    if (!m_outcome.skipped.isEmpty())
        summary += QStringLiteral("\n%1 آزمودني نمره نهايي ندارد و گزارش او ساخته نشد.").arg(m_outcome.skipped.size());
    if (m_outcome.cancelled)
        summary = QStringLiteral("ساختن گزارش ها متوقف شد.\n") + summary;
    // Files written before the failure are still reported, after the reason for it.
    if (!m_outcome.failure.isEmpty()) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("ساختن گزارش ها متوقف شد.\n") + m_outcome.failure + u'\n' + summary,
            MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::waiting(QStringLiteral("پيام"), summary, MessageIcon::Information));
}

void ReportsWindow::closeEvent(QCloseEvent* event)
{
    // A run in progress is stopped first; the window closes once it has.
    if (m_running) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    // QDialog's handler itself calls reject() on a visible dialog, which passes its check because
    // no run is going.
    QDialog::closeEvent(event);
}

// Escape and the close button arrive here. During a run only the flag is set, for the callback to
// read.
void ReportsWindow::reject()
{
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

} // namespace velor::report
