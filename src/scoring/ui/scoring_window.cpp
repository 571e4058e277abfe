/*
 * Builds the scoring window and runs the scoring chain for one examinee at a time. A command
 * button calls the matching ScoringSession method, which works on the session's ScoreSheet and
 * returns the next button to enable; the window then copies the whole sheet into its labels. The
 * demographic boxes work in both directions: showPerson fills them from the sheet and personEdited
 * writes them back. Messages from the session pass through ShowingSink, which refreshes the screen
 * before it shows them. The session exists only when both databases and the norms loaded, so the
 * commands test m_session before they use it.
 */
#include "scoring/ui/scoring_window.h"

#include "content/inventory_content.h"
#include "registry/examinee_selection.h"
#include "report/ui/report_preview.h"
#include "report/ui/window_capture.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::scoring {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmkLID";
constexpr char kCommandPanel[] = "commandPanel";
constexpr char kQuickButton[] = "CmdQuick";
constexpr char kSelectButton[] = "CmdSelect";
// The chain's buttons, in chain order (Keying .. Profile).
constexpr const char* kChainButtons[] = {"CmdKey", "CmdCheck", "CmdBRA",  "CmdBRX", "CmdBR12X",  "CmdBRad",
                                         "CmdBRi", "CmdBRdc",  "CmdBRdd", "Cmdn",   "CmdProfile"};
constexpr char kPrintButton[] = "CmdPrint";
constexpr char kHelpButton[] = "CmdHelp";
constexpr char kExitButton[] = "CmdExit";
constexpr char kScoreTable[] = "scoreTable";
constexpr char kCaptionHeader[] = "MEGH_0";
constexpr char kCodeHeader[] = "NESH_header";
constexpr char kRawHeader[] = "rawHeader";
constexpr char kCategoryFrame[] = "frameCategory%1"; // by category number
constexpr char kCaptionCell[] = "MEGH_%1";           // by caption array index
constexpr char kCodeCell[] = "NESH_%1";              // by scale position
constexpr char kDemographics[] = "FrameDemographics";
constexpr char kCodeEdit[] = "Text3_16";
constexpr char kFirstNameEdit[] = "Text3_1";
constexpr char kLastNameEdit[] = "Text3_2";
constexpr char kAgeEdit[] = "Text3_3";
constexpr char kDateEdit[] = "Text3_4";
constexpr char kTimeEdit[] = "Text3_5";
constexpr char kMaritalChoice[] = "Combo1";
constexpr char kGenderChoice[] = "Combo2";
constexpr char kEducationChoice[] = "Combo3";
constexpr char kInpatientChoice[] = "Combo4";
constexpr char kSaveButton[] = "CmdSave";
constexpr char kValidityFrame[] = "FrameValidity";
constexpr char kXFrame[] = "FrameX";
constexpr char kXCell[] = "lblX%1"; // S, F, S + F
constexpr char kHelpText[] = "TextHelp";
constexpr char kCloseHelpButton[] = "CmdCloseHelp";
} // namespace names

constexpr int kFieldWidth = 220; // the widest choice, "بستري بين يک تا چهار هفته", with its arrow

QString helpText()
{
    return QStringLiteral(
        "اين قسمت از برنامه کار نمره گذاري را انجام مي دهد . و براي اين کار  دو راه وجود دارد يکي نمره گذاري سريع و "
        "يکي طي کردن مراحل به ترتيب نمره گذاري. براي نمره گذاري سريع، روي دکمه آن کليک کرده، کد آزمودني را  وارد "
        "نموده تا نمره گذاري انجام گيرد و در صورت نمايش هشدار بر روي دکمه Ok کليک نمائيد تا ادامه نمره گذاري انجام "
        "گيرد. روش ديگر نمره گذاري آن اينست که ابتدا روي دکمه انتخاب آزمودني  کليک نمائيد کد آزمودني را وارد نموده "
        "سپس دکمه Ok کليک نمائيد  بعد روي دکمه کليد گذاري بعد دکمه بررسي و دکمه هاي بعدي و نهايتاً  روي دکمه "
        "پروفايل کليک نمائيد تا پروفايل را مشاهده نموده و  درصورت لزوم پرينت گرفته شود.");
}

// Keying, Check and Profile are handled by name; the others are found by their distance from
// InitialBR. Entry 0 of stages() is the raw score, hence the + 1: InitialBR gives 0 + 1 = entry 1,
// and the button after it gives entry 2. The enum and stages() must therefore keep the same order
// from InitialBR to FinalBR.
QString chainCaption(ScoringButton button)
{
    switch (button) {
    case ScoringButton::Keying:
        return catalogue::stages()[0].buttonCaption;
    case ScoringButton::Check:
        return QStringLiteral("بررسي");
    case ScoringButton::Profile:
        return QStringLiteral("پروفايل");
    default:
        // InitialBR .. FinalBR are the stages BRA .. BRN.
        return catalogue::stages()[int(button) - int(ScoringButton::InitialBR) + 1].buttonCaption;
    }
}

// What a step of the chain does, said after its caption.
QString chainDescription(ScoringButton button)
{
    switch (button) {
    case ScoringButton::Keying:
        return QStringLiteral("نمره خام هر مقياس را از پاسخ هاي آزمودني حساب مي كند");
    case ScoringButton::Check:
        return QStringLiteral("اعتبار پاسخ ها را مي سنجد و V و X را حساب مي كند");
    case ScoringButton::Profile:
        return QStringLiteral("نمره هاي نهايي را ذخيره مي كند و پروفايل آزمودني را باز مي كند");
    default:
        // The %1 is filled with the heading of the column this step computes, found by the same
        // offset as in chainCaption.
        return QStringLiteral("ستون %1 جدول نمره ها را از ستون پيش از آن حساب مي كند")
            .arg(catalogue::stages()[int(button) - int(ScoringButton::InitialBR) + 1].columnHeader);
    }
}

// A cell of the score table: plain text, centred, never rich text.
QLabel* cell(const QString& name, QWidget* parent, int width, int height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    // Each table row is a layout of its own with no grid shared between them, so the columns line
    // up only because cells of one column get the same fixed width.
    label->setFixedSize(width, height);
    return label;
}

// Restores the pointer however printing ends.
struct BusyPointer {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The constructor
    // and destructor pair them, which also covers early returns.
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time when it was destroyed.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

// Loads the data first, then the sink and session, then the widgets. The window is built even when
// loading fails, so the user sees an empty table and a message instead of nothing.
ScoringWindow::ScoringWindow(const widgetkit::Services& services, std::function<report::ClinicDetails()> clinic,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services), m_clinic(std::move(clinic))
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("نمره گذاري"), Qt::Window});

    // Shared by the three loading steps below. They stop at the first failure, so the text shown
    // at the end belongs to the step that failed.
    QString error;
    if (m_databases.open(m_services.folder, ProgramDatabases::Examinees, &error) &&
        m_databases.open(m_services.folder, ProgramDatabases::Norms, &error)) {
        // The norms are read only after both databases have opened, because the call dereferences
        // the norms database.
        std::optional<ScoringData> data =
            ScoringData::fromNormsDatabase(InventoryContent::builtIn(), *m_databases.norms, &error);
        if (data)
            m_data = std::make_unique<ScoringData>(std::move(*data));
    }
    // Created before the session, which is given a reference to it and sends its messages through
    // it.
    m_sink = std::make_unique<ShowingSink>(*this, *m_services.messages);
    // Without data there is no session, and a null m_session is how the rest of the window knows
    // that scoring is unavailable.
    if (m_data)
        m_session = std::make_unique<ScoringSession>(*m_databases.examinees(), *m_data, *m_sink);

    // Must come before enableOnly and showSheet, which write to the buttons and labels created
    // here.
    buildWindow();
    widgetkit::applyCurrentSkin(this, m_services.folder);
    // No examinee is selected yet, so the whole chain starts disabled; selectExaminee or
    // quickScore opens it.
    enableOnly(std::nullopt);
    showSheet();
    if (!m_session)
        m_services.messages->show(Message::waiting(
            QStringLiteral("Error"),
            QStringLiteral("پنجره نمره گذاري باز نمي شود، زيرا اطلاعات لازم براي نمره گذاري خوانده نشد:") + u'\n' +
                error,
            MessageIcon::Warning));
}

ScoringWindow::~ScoringWindow()
{
    // The session refers to the databases; it goes first.
    m_session.reset();
}

// ---------------------------------------------------------------------------------------------
// Building the window

void ScoringWindow::buildWindow()
{
    // Three columns: the commands, the score table, and the demographic panel stacked over the
    // validity panel.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(buildCommands());
    layout->addWidget(buildScoreTable());
    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    side->addWidget(buildDemographics());
    side->addWidget(buildValidity());
    side->addStretch();
    layout->addLayout(side);
    // The help panel is not added to this layout; placeHelp positions it by hand.
    buildHelp();

    // Tab order: the command panel in its order, then the demographic panel.
    QList<QWidget*> order{m_quick, m_select};
    for (QPushButton* b : m_chain)
        order << b;
    order << m_print << m_exit << m_help << m_firstName << m_lastName << m_age << m_date << m_time << m_marital
          << m_gender << m_education << m_inpatient << m_save;
    // setTabOrder links two widgets at a time, so the list is walked in neighbouring pairs, and
    // all the widgets must already exist. The code box is left out because it takes no focus.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QWidget* ScoringWindow::buildCommands()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QLatin1String(names::kCommandPanel));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    const QSize size(132, 30);
    m_quick = widgetkit::namedButton(names::kQuickButton, QStringLiteral("نمره گذاري سريع"), panel, size);
    m_select = widgetkit::namedButton(names::kSelectButton, QStringLiteral("انتخاب آزمودني"), panel, size);
    column->addWidget(m_quick);
    column->addSpacing(6);
    column->addWidget(m_select);
    // The loop index serves as the ScoringButton value, the place in m_chain and the place in
    // kChainButtons. The three must keep the same order, or a button would carry the name or run
    // the stage of another.
    for (int i = 0; i < int(m_chain.size()); ++i) {
        const auto button = ScoringButton(i);
        m_chain[size_t(i)] = widgetkit::namedButton(names::kChainButtons[i], chainCaption(button), panel, size);
        m_chain[size_t(i)]->setAccessibleDescription(chainDescription(button));
        column->addWidget(m_chain[size_t(i)]);
        // The lambda takes the button by value, since the loop variable is gone by the time of a
        // click. Profile goes to openProfile because it yields a record to display and not a next
        // button.
        connect(m_chain[size_t(i)], &QPushButton::clicked, this, [this, button] {
            if (button == ScoringButton::Profile)
                openProfile();
            else
                runStage(button);
        });
    }
    column->addSpacing(6);
    m_print = widgetkit::namedButton(names::kPrintButton, QStringLiteral("پرينت"), panel, size);
    m_help = widgetkit::namedButton(names::kHelpButton, QStringLiteral("راهنما"), panel, size);
    m_exit = widgetkit::namedButton(names::kExitButton, QStringLiteral(" خروج"), panel, size);
    column->addWidget(m_print);
    column->addWidget(m_help);
    column->addStretch();
    column->addWidget(m_exit);

    widgetkit::describeControls(
        panel,
        {
            {names::kQuickButton, QStringLiteral("كد آزمودني را مي پرسد و همه مراحل نمره گذاري را يكجا انجام مي دهد")},
            {names::kSelectButton, QStringLiteral("كد آزمودني را مي پرسد تا مراحل نمره گذاري يكي يكي انجام شود")},
            {names::kPrintButton, QStringLiteral("جدول نمره هاي آزمودني را چاپ مي كند")},
            {names::kHelpButton, QStringLiteral("راهنماي دو راه نمره گذاري را نشان مي دهد")},
            {names::kExitButton, QStringLiteral("پنجره نمره گذاري را مي بندد")},
        });

    connect(m_quick, &QPushButton::clicked, this, &ScoringWindow::quickScore);
    connect(m_select, &QPushButton::clicked, this, &ScoringWindow::selectExaminee);
    connect(m_print, &QPushButton::clicked, this, &ScoringWindow::printScoreSheet);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    // The panel is placed before it is shown, so it does not appear in a stale position, and
    // raised because it overlaps sibling widgets.
    connect(m_help, &QPushButton::clicked, this, [this] {
        placeHelp();
        m_helpPanel->show();
        m_helpPanel->raise();
    });
    return panel;
}

QWidget* ScoringWindow::buildScoreTable()
{
    auto* table = new QWidget(this);
    table->setObjectName(QLatin1String(names::kScoreTable));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Twenty-seven rows and five frames must fit a 768-pixel screen in every skin: the frames keep
    // the skin's colours and border but give up some of its padding.
    table->setStyleSheet(QStringLiteral("QGroupBox { margin-top: 13px; padding: 3px 2px 2px 2px; }"));

    // Column widths come from measured text, so a longer caption or heading widens its whole
    // column.
    const QFontMetrics metrics(font());
    const int height = metrics.height();
    // Starts from the heading's width and grows to the widest scale caption; the 14 added
    // afterwards is room for the border and indent.
    int captionWidth = metrics.horizontalAdvance(QStringLiteral("مقياس"));
    for (const Scale& s : catalogue::scales())
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(s.tableCaption));
    captionWidth += 14;
    const int codeWidth = metrics.horizontalAdvance(QStringLiteral("نشانه")) + 14;
    // Wide enough for a score such as 000.00 and for the widest stage heading, as one width serves
    // the raw column and every stage column.
    int valueWidth = metrics.horizontalAdvance(QStringLiteral("000.00")) + 12;
    for (const StageInfo& stage : catalogue::stages())
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(stage.columnHeader) + 12);

    // The header row: element 0 of each column array.
    auto* header = new QHBoxLayout;
    header->setSpacing(2);
    header->setContentsMargins(9, 0, 9, 0); // in line with the cells inside the frames
    auto headerCell = [&](const QString& name, const QString& text, int width) {
        QLabel* label = cell(name, table, width, height);
        // Laid out left to right, so "BR نهايي" reads as on its button, BR first; the Persian headings
        // are one run either way.
        label->setLayoutDirection(Qt::LeftToRight);
        label->setText(text);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        header->addWidget(label);
    };
    headerCell(QLatin1String(names::kCaptionHeader), QStringLiteral("مقياس"), captionWidth);
    headerCell(QLatin1String(names::kCodeHeader), QStringLiteral("نشانه"), codeWidth);
    headerCell(QLatin1String(names::kRawHeader), catalogue::stages()[0].columnHeader, valueWidth);
    // Stage k has its heading at entry k + 1, because entry 0 is the raw score column placed just
    // before. The name ends in _0, the header's place in the column array.
    for (int k = 0; k < kStageCount; ++k)
        headerCell(stageName(Stage(k)) + QStringLiteral("_0"), catalogue::stages()[k + 1].columnHeader, valueWidth);
    header->addStretch();
    rows->addLayout(header);

    // Rows are laid out by category, while scores are stored by scale position. The position p
    // ties the two together, so the order on screen can differ from the order in the sheet.
    for (const CategoryInfo& category : catalogue::categories()) {
        auto* frame = new QGroupBox(category.persianHeading, table);
        frame->setObjectName(QString::fromLatin1(names::kCategoryFrame).arg(int(category.category)));
        auto* lines = new QVBoxLayout(frame);
        lines->setContentsMargins(6, 0, 6, 0);
        lines->setSpacing(0);
        for (int p : category.positions) {
            const Scale& scale = catalogue::at(p);
            auto* line = new QHBoxLayout;
            line->setSpacing(2);
            // One row uses three numberings in its object names: the caption array index, the
            // scale position for the code cell, and the stage array index for the stage cells.
            // They must not be swapped, as the names are looked up from outside.
            QLabel* caption = cell(QString::fromLatin1(names::kCaptionCell).arg(catalogue::captionArrayIndex(p)), frame,
                                   captionWidth, height);
            caption->setText(scale.tableCaption);
            caption->setAlignment(Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute);
            caption->setIndent(4);
            QLabel* code = cell(QString::fromLatin1(names::kCodeCell).arg(p), frame, codeWidth, height);
            code->setText(catalogue::scoreTableCode(p));
            // Stored by scale position and not by row. showSheet writes to all kScaleCount
            // positions, so the categories together must cover each one, or a position would have
            // no label to write to.
            m_raw[size_t(p)] = cell(scale.rawField, frame, valueWidth, height);
            // A screen reader names each score by its scale and its column, not by the group around it.
            const QString scaleCode = catalogue::scoreTableCode(p).trimmed();
            m_raw[size_t(p)]->setAccessibleName(scaleCode + QStringLiteral(", ") + catalogue::stages()[0].columnHeader);
            line->addWidget(caption);
            line->addWidget(code);
            line->addWidget(m_raw[size_t(p)]);
            for (int k = 0; k < kStageCount; ++k) {
                QLabel* value = cell(stageName(Stage(k)) + u'_' + QString::number(catalogue::stageArrayIndex(p)), frame,
                                     valueWidth, height);
                value->setAccessibleName(scaleCode + QStringLiteral(", ") + catalogue::stages()[k + 1].columnHeader);
                // Indexed by stage first and scale position second, the same order as the stages
                // in ScoreSheet.
                m_stages[size_t(k)][size_t(p)] = value;
                line->addWidget(value);
            }
            // Takes up the spare width, so the cells stay together at the leading edge, in line
            // with the header row.
            line->addStretch();
            lines->addLayout(line);
        }
        rows->addWidget(frame);
    }
    rows->addStretch();
    return table;
}

// Builds ten caption and field rows, then the save button. The fields report edits to
// personEdited, which keeps the session's sheet in step with the screen.
QWidget* ScoringWindow::buildDemographics()
{
    auto* panel = new QGroupBox(QStringLiteral("مشخصات آزمودني"), this);
    panel->setObjectName(QLatin1String(names::kDemographics));
    auto* form = new QGridLayout(panel);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(5);
    int row = 0;
    // Places one caption and field pair and moves the shared row counter on. After the ten calls
    // the counter is 10, the row where the save button goes.
    auto addRow = [&](const QString& caption, QWidget* field) {
        QLabel* label = widgetkit::fieldLabel(caption, panel);
        widgetkit::captionFor(label, field);
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1);
        ++row;
    };
    auto box = [&](const char* name) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(kFieldWidth);
        // textEdited is sent only for the user's typing and not for setText, so filling these
        // boxes from showPerson does not come back as an edit.
        connect(edit, &QLineEdit::textEdited, this, &ScoringWindow::personEdited);
        return edit;
    };
    m_code = box(names::kCodeEdit);
    // The code identifies the examinee, so it is shown but not edited here, and personEdited does
    // not copy it back.
    m_code->setReadOnly(true);
    m_code->setFocusPolicy(Qt::NoFocus);
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_firstName = box(names::kFirstNameEdit);
    m_lastName = box(names::kLastNameEdit);
    m_age = box(names::kAgeEdit);
    // Limits the age to three characters; the filter installed next restricts what may be typed
    // and is given the message service to report through.
    m_age->setMaxLength(3);
    widgetkit::NumberOnlyFilter::install(m_age, *m_services.messages);
    m_date = box(names::kDateEdit);
    m_time = box(names::kTimeEdit);
    addRow(QStringLiteral(" :کد"), m_code);
    addRow(QStringLiteral(" :نام"), m_firstName);
    addRow(QStringLiteral(" :نام خانوادگي"), m_lastName);
    addRow(QStringLiteral(" :سن"), m_age);
    addRow(QStringLiteral(" :تاريخ"), m_date);
    addRow(QStringLiteral(" :ساعت"), m_time);

    auto choice = [&](const char* name, const QStringList& items, const QString& tip) {
        auto* combo = new QComboBox(panel);
        combo->setObjectName(QLatin1String(name));
        // Being editable, the box can show a stored value that is not among its items. NoInsert
        // keeps typed text from being added to the list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(items);
        widgetkit::alignPersian(combo);
        // Empty until an examinee is selected.
        combo->setCurrentIndex(-1);
        combo->setToolTip(tip);
        combo->setFixedWidth(kFieldWidth);
        // Typing or picking: the text goes into the examinee's field at once.
        connect(combo, &QComboBox::currentTextChanged, this, &ScoringWindow::personEdited);
        return combo;
    };
    m_marital = choice(names::kMaritalChoice, vocab::maritalStatuses(), QStringLiteral("وضعيت تأهل خود را مشخص کنيد"));
    m_gender = choice(names::kGenderChoice, vocab::genders(), QStringLiteral("جنسيت را انتخاب كنيد"));
    m_education = choice(names::kEducationChoice, vocab::educations(), QStringLiteral("نحصيلات را انتخاب كنيد"));
    m_inpatient = choice(names::kInpatientChoice, vocab::inpatientStatuses(), QStringLiteral("وضعيت را انتخاب كنيد"));
    addRow(QStringLiteral(" :وضعيت تاهل"), m_marital);
    addRow(QStringLiteral(" :جنس"), m_gender);
    addRow(QStringLiteral(" :ميزان تحصيلات"), m_education);
    addRow(QStringLiteral("وضعيت بستري"), m_inpatient);

    m_save = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره تغييرات"), panel, QSize(120, 30));
    widgetkit::describeControls(
        panel, {
                   {names::kCodeEdit, QStringLiteral("كد آزمودني انتخاب شده، فقط خواندني")},
                   {names::kFirstNameEdit, QStringLiteral("نام آزمودني؛ با ذخيره تغييرات نوشته مي شود")},
                   {names::kLastNameEdit, QStringLiteral("نام خانوادگي آزمودني؛ با ذخيره تغييرات نوشته مي شود")},
                   {names::kAgeEdit, QStringLiteral("سن آزمودني؛ با ذخيره تغييرات نوشته مي شود")},
                   {names::kDateEdit, QStringLiteral("تاريخ اجراي آزمون؛ با ذخيره تغييرات نوشته مي شود")},
                   {names::kTimeEdit, QStringLiteral("ساعت اجراي آزمون؛ با ذخيره تغييرات نوشته مي شود")},
                   {names::kMaritalChoice, m_marital->toolTip()},
                   {names::kGenderChoice, m_gender->toolTip()},
                   {names::kEducationChoice, m_education->toolTip()},
                   {names::kInpatientChoice, m_inpatient->toolTip()},
                   {names::kSaveButton, QStringLiteral("مشخصات ويرايش شده آزمودني را ذخيره مي كند")},
               });
    // The counter now stands just below the last field; the button spans both columns.
    form->addWidget(m_save, row, 0, 1, 2, Qt::AlignHCenter);
    connect(m_save, &QPushButton::clicked, this, &ScoringWindow::saveChanges);
    return panel;
}

// Holds the raw V and the three parts of X. These labels are filled by showSheet from rawV, xSum,
// xF and xTotal.
QWidget* ScoringWindow::buildValidity()
{
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 2;

    auto* validity = new QGroupBox(catalogue::validityScoringCaption(), holder);
    validity->setObjectName(QLatin1String(names::kValidityFrame));
    auto* v = new QHBoxLayout(validity);
    v->addWidget(new QLabel(QStringLiteral("V"), validity));
    m_rawV =
        cell(catalogue::kValidityRawField, validity, metrics.horizontalAdvance(QStringLiteral("0000")) + 16, height);
    m_rawV->setAccessibleName(QStringLiteral("V, ") + catalogue::stages()[0].columnHeader);
    v->addWidget(m_rawV);
    v->addStretch();
    column->addWidget(validity);

    // The parts of X, as the check forms it.
    auto* parts = new QGroupBox(QStringLiteral("X"), holder);
    parts->setObjectName(QLatin1String(names::kXFrame));
    auto* grid = new QGridLayout(parts);
    grid->setVerticalSpacing(3);
    const int width = metrics.horizontalAdvance(QStringLiteral("000.00")) + 16;
    // Pairs each caption with the address of the member that will hold its label, so one loop can
    // create all three. The row number also goes into the object name: S becomes lblX0, F becomes
    // lblX1 and S + F becomes lblX2.
    const QList<QPair<QString, QLabel**>> labels = {
        {QStringLiteral("S"), &m_xSum}, {QStringLiteral("F"), &m_xF}, {QStringLiteral("S + F"), &m_xTotal}};
    int row = 0;
    for (const auto& [caption, target] : labels) {
        auto* name = new QLabel(caption, parts);
        // Keeps "S + F" reading from S to F in a right-to-left window.
        name->setLayoutDirection(Qt::LeftToRight);
        *target = cell(QString::fromLatin1(names::kXCell).arg(row), parts, width, height);
        (*target)->setAccessibleName(QStringLiteral("X, ") + caption);
        grid->addWidget(name, row, 0);
        grid->addWidget(*target, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    column->addWidget(parts);
    return holder;
}

void ScoringWindow::buildHelp()
{
    // The help floats over the window on a panel of its own.
    m_helpPanel = widgetkit::floatingHelpPanel(this);
    // The cast is unchecked: it relies on floatingHelpPanel giving its panel a QVBoxLayout. If
    // that layout type changes, this line must change with it.
    auto* layout = static_cast<QVBoxLayout*>(m_helpPanel->layout());
    auto* text = new QPlainTextEdit(helpText(), m_helpPanel);
    text->setObjectName(QLatin1String(names::kHelpText));
    text->setReadOnly(true);
    QFont helpFont = text->font();
    helpFont.setPointSize(helpFont.pointSize() + 2);
    text->setFont(helpFont);
    auto* close = widgetkit::namedButton(names::kCloseHelpButton, QStringLiteral("بستن"), m_helpPanel, QSize(104, 30));
    // The stretch of 1 gives the text all the spare height, and the button keeps its own.
    layout->addWidget(text, 1);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    text->setAccessibleName(QStringLiteral("راهنماي نمره گذاري"));
    text->setAccessibleDescription(QStringLiteral("دو راه نمره گذاري: سريع، يا مرحله به مرحله"));
    close->setAccessibleDescription(QStringLiteral("راهنما را مي بندد"));
    // The panel is hidden and not destroyed, so the help button can show the same one again.
    connect(close, &QPushButton::clicked, m_helpPanel, &QWidget::hide);
    m_helpPanel->hide();
}

// The size comes from 15 twips to a pixel: 7710 / 15 = 514 and 5550 / 15 = 370. It is called on
// each resize and again just before the help is shown.
void ScoringWindow::placeHelp()
{
    // 7710 x 5550 twips, over the score table, kept inside the window.
    widgetkit::centreInWindow(m_helpPanel, QSize(514, 370));
}

// Re-centres the help even while it is hidden, since a floating panel is not moved by the window's
// layout.
void ScoringWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHelp();
}

// The base class handles the event first, and closed() is sent only if the close was accepted, so
// listeners do not hear of a close that was refused.
void ScoringWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// ---------------------------------------------------------------------------------------------
// Showing the sheet

MessageAnswer ScoringWindow::ShowingSink::show(const Message& message)
{
    // Quick scoring fills the choice boxes before it lists the unanswered items, and every
    // warning of a stage comes with the values computed so far on screen.
    if (m_window.m_session && m_window.m_session->hasExaminee()) {
        // showPerson uses the session without testing it, so the condition above must hold.
        // Refilling the boxes loses no typing, because personEdited has already copied each edit
        // into the sheet.
        m_window.showPerson();
        m_window.showSheet();
    }
    // The refresh comes first because the user should see the current values while reading the
    // message. The answer goes back to the caller unchanged.
    return m_screen.show(message);
}

// Sets the state of the whole chain at once. Keying has index 0, so passing it leaves that button
// alone enabled; Profile, the last, enables them all; an empty value disables them all.
void ScoringWindow::enableOnly(std::optional<ScoringButton> last)
{
    // Every chain button up to `last` is enabled, the rest disabled.
    for (int i = 0; i < int(m_chain.size()); ++i)
        m_chain[size_t(i)]->setEnabled(last && i <= int(*last));
}

// Adds one button and disables none, so earlier stages can be run again. An empty value, returned
// by a stage that stopped early, changes nothing and the chain does not move forward.
void ScoringWindow::enable(std::optional<ScoringButton> button)
{
    if (button)
        m_chain[size_t(*button)]->setEnabled(true);
}

// Rewrites every score label from the sheet, not just the column that changed, so a stage that
// resets or recomputes other values is shown correctly. Without a session the labels stay empty.
void ScoringWindow::showSheet()
{
    if (!m_session)
        return;
    const ScoreSheet& sheet = m_session->sheet;
    for (int p = 0; p < catalogue::kScaleCount; ++p) {
        m_raw[size_t(p)]->setText(textOf(sheet.raw[size_t(p)]));
        for (int k = 0; k < kStageCount; ++k)
            m_stages[size_t(k)][size_t(p)]->setText(textOf(sheet.stages[size_t(k)][size_t(p)]));
    }
    m_rawV->setText(textOf(sheet.rawV));
    m_xSum->setText(textOf(sheet.xSum));
    m_xF->setText(textOf(sheet.xF));
    m_xTotal->setText(textOf(sheet.xTotal));
}

// Fills the boxes from the sheet. The caller must make sure that a session exists.
void ScoringWindow::showPerson()
{
    const Demographics& person = m_session->sheet.person;
    // Setting a choice box sends currentTextChanged, which calls personEdited. Without this flag,
    // setting the marital status would copy the still old gender, education and inpatient texts
    // into the sheet, and since person refers to that sheet, the lines below would then show the
    // previous examinee's values.
    m_filling = true;
    m_code->setText(person.code);
    m_firstName->setText(person.firstName);
    m_lastName->setText(person.lastName);
    m_age->setText(person.age);
    m_date->setText(person.date);
    m_time->setText(person.time);
    m_marital->setCurrentText(person.marital);
    m_gender->setCurrentText(person.gender);
    m_education->setCurrentText(person.education);
    m_inpatient->setCurrentText(person.inpatient);
    m_filling = false;
}

void ScoringWindow::personEdited()
{
    // The boxes are bound to the examinee's fields: what is typed or picked is what the
    // commands read and what "ذخيره تغييرات" stores.
    if (m_filling || !m_session)
        return;
    // Any single edit copies all nine editable fields, so the handler need not know which box
    // changed. Code and group are left alone. The change is in memory only until saveChanges
    // stores it.
    Demographics& person = m_session->sheet.person;
    person.firstName = m_firstName->text();
    person.lastName = m_lastName->text();
    person.age = m_age->text();
    person.date = m_date->text();
    person.time = m_time->text();
    person.marital = m_marital->currentText();
    person.gender = m_gender->currentText();
    person.education = m_education->currentText();
    person.inpatient = m_inpatient->currentText();
}

// ---------------------------------------------------------------------------------------------
// Commands

QString ScoringWindow::askCode()
{
    // No answer is turned into an empty code, so a dismissed dialog and an empty entry take the
    // same path and are refused by the session.
    const std::optional<QString> answer = m_services.dialogs->askText(
        this, QStringLiteral(" کد آزمودني ") + QStringLiteral("را وارد کنيد"), QStringLiteral(" شماره را وارد کنيد "));
    // The session chooses the examinee (digits normalised, empty and unknown codes refused).
    return answer.value_or(QString()).trimmed();
}

void ScoringWindow::selectExaminee()
{
    if (!m_session)
        return;
    const QString code = askCode();
    if (!m_session->select(code)) {
        // The buttons and the scores on screen stay as they were.
        return;
    }
    showPerson();
    showSheet();
    // Locks the later stages again, as they may still be enabled from the previous examinee, whose
    // scores no longer apply.
    enableOnly(ScoringButton::Keying);
}

// Runs one stage on the session's sheet. Messages raised on the way refresh the screen through
// ShowingSink; the calls after the switch then show the final state and unlock the next step.
void ScoringWindow::runStage(ScoringButton button)
{
    if (!m_session)
        return;
    ScoringSession& s = *m_session;
    // Stays empty when the stage stops early, in which case enable does nothing.
    scoring::Enables next;
    switch (button) {
    case ScoringButton::Keying:
        next = s.keying();
        break;
    case ScoringButton::Check:
        next = s.check();
        break;
    case ScoringButton::InitialBR:
        next = s.initialBaseRates();
        break;
    case ScoringButton::BRx:
        next = s.disclosureFirst();
        break;
    case ScoringButton::BR12X:
        next = s.disclosureSecond();
        break;
    case ScoringButton::BRad:
        next = s.anxietyDepression();
        break;
    case ScoringButton::BRi:
        next = s.inpatient();
        break;
    case ScoringButton::BRdc:
        next = s.denialComplaint();
        break;
    case ScoringButton::BRdd:
        next = s.desirabilityDebasement();
        break;
    case ScoringButton::FinalBR:
        next = s.finalBaseRates();
        break;
    case ScoringButton::Profile:
        // Profile returns at once, because it has no next button to enable.
        openProfile();
        return;
    }
    // Done even when the stage stopped early, so the values it did compute appear.
    showSheet();
    enable(next);
}

void ScoringWindow::quickScore()
{
    if (!m_session)
        return;
    const QString code = askCode();
    // Tells whether the final scores reached the database, separately from whether a record was
    // produced; profileReady needs both.
    bool stored = false;
    const std::optional<ProfileRecord> record = m_session->quickScore(code, &stored);
    // No record means that scoring did not finish. The chain buttons then keep their state and no
    // profile is opened.
    if (!record)
        return;
    showPerson();
    showSheet();
    // Every command has run, so each has enabled the one after it.
    enableOnly(ScoringButton::Profile);
    profileReady(*record, stored);
}

// Final step of the chain for an examinee scored stage by stage. It meets quickScore in
// profileReady, so both ways report a failed store and open the profile alike.
void ScoringWindow::openProfile()
{
    if (!m_session)
        return;
    bool stored = false;
    const ProfileRecord record = m_session->profile(&stored);
    profileReady(record, stored);
}

// A failed store only brings a warning with the database's last error; the profile is still
// opened, since the record is complete in memory.
void ScoringWindow::profileReady(const ProfileRecord& record, bool stored)
{
    if (!stored)
        m_services.messages->show(
            Message::waiting(QStringLiteral("ذخيره نمرات"),
                             QStringLiteral("نمرات نهايي آزمودني در پرونده ذخيره نشد؛ پروفايل نمايش داده مي شود.") +
                                 u'\n' + m_databases.examinees()->lastError(),
                             MessageIcon::Warning));
    // m_openProfile is a callable that may be unset. It is tested first, because calling an empty
    // std::function throws.
    if (!m_openProfile) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("اين بخش در نسخه بعدي فعال مي شود"), 2000));
        return;
    }
    m_openProfile(record, this);
}

void ScoringWindow::saveChanges()
{
    if (!m_session)
        return;
    // Without a selected examinee there is no record to update, so the user is asked for a code
    // instead.
    if (!m_session->hasExaminee()) {
        m_services.messages->show(enterCodeMessage());
        return;
    }
    // Copies the boxes once more before storing, so that what is saved matches what is on screen.
    personEdited();
    QString error;
    if (!velor::saveDemographics(*m_databases.examinees(), m_session->sheet.person, &error)) {
        // What was typed stays in the boxes, so the user can try again.
        m_services.messages->show(Message::waiting(QStringLiteral("ذخيره تغييرات"),
                                                   QStringLiteral("تغييرات مشخصات آزمودني ذخيره نشد.") + u'\n' + error,
                                                   MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره گرديد")));
}

void ScoringWindow::printScoreSheet()
{
    // The pointer comes back whatever happens below.
    BusyPointer busy;
    report::ReportRecord record;
    // Taken before any message or the report itself is opened, so the picture shows the scoring
    // window as the user left it.
    record.picture = report::CaptureWholeWindow(this);
    // The score sheet is the picture, so without it there is nothing to print, and the report is
    // not opened.
    if (record.picture.isEmpty()) {
        m_services.messages->show(Message::waiting(QStringLiteral("پرينت"),
                                                   QStringLiteral("تصوير پنجره نمره گذاري گرفته نشد و برگه نمرات "
                                                                  "چاپ نمي شود."),
                                                   MessageIcon::Warning));
        return;
    }
    // The clinic details are fetched at each print and not kept from when the window was opened,
    // so later changes to them are used.
    if (m_clinic)
        report::fillClinic(record, m_clinic());
    // Without a session the report still opens, with the picture and the clinic details but no
    // examinee data.
    if (m_session) {
        const ScoreSheet& sheet = m_session->sheet;
        const Demographics& person = sheet.person;
        record.code = person.code;
        record.group = person.group;
        record.name = person.firstName + u' ' + person.lastName;
        record.gender = person.gender;
        record.age = person.age;
        record.marital = person.marital;
        record.education = person.education;
        record.testDate = person.date;
        record.inpatient = person.inpatient;
        // With no examinee the field is left empty, since a 0 would read as a sheet with every
        // item answered.
        record.unanswered = person.code.isEmpty() ? QString() : QString::number(sheet.unanswered);
        // Two empty names joined by a space give a single space, not an empty string, so the name
        // is cleared when there is no examinee.
        if (person.code.isEmpty())
            record.name.clear();
    }
    report::showReport(m_services, record, this);
}

} // namespace velor::scoring
