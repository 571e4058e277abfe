/*
 * Lets the user look through the registered examinees, narrow the list, delete an examinee or open
 * an examinee's history. The constructor opens the database first, because the rest depends on it:
 * without a connection the controls are built but disabled, and no models exist. The three filter
 * boxes drive one grid model, and one filter is in force at a time. Deleting goes through a lookup
 * of the code, a question and a single call to the store, after which the list is read again
 * without a filter. The models use the connection and must be destroyed before it.
 */
#include "registry/ui/lookup_window.h"

#include "common/version.h"
#include "registry/examinee_selection.h"
#include "registry/registration.h"
#include "registry/ui/examinee_models.h"
#include "registry/ui/history_window.h"
#include "storage/database.h"
#include "storage/examinee.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace velor::registry {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmCode";
constexpr char kGridCaption[] = "DataGrid1Caption";
constexpr char kGrid[] = "DataGrid1";
constexpr char kFirstNameBox[] = "DataCombo6";
constexpr char kLastNameBox[] = "DataCombo1";
constexpr char kGroupBox[] = "Combo3";
constexpr char kDeletePanel[] = "Frame1";
constexpr char kCodeBox[] = "Text3";
constexpr char kDeleteButton[] = "Command2";
constexpr char kExitButton[] = "Command6";
constexpr char kHistoryButton[] = "cmdHistory";
} // namespace names

using Column = ExamineeListing::Column;

// Upper limit of names read for the suggestion list at each keystroke.
constexpr int kCompletions = 30;

QComboBox* choiceBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Enter in an editable box would otherwise add the typed text to its list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(150);
    box->setMaxVisibleItems(15);
    return box;
}

// Empties a box without it starting a filter of its own (only the user's edits and choices do).
void emptyBox(QComboBox* box)
{
    // Both calls are needed: the first drops a chosen entry, the second a typed text that belongs
    // to no entry. Neither makes the box emit textEdited or textActivated, the signals the filters
    // are connected to.
    box->setCurrentIndex(-1);
    box->clearEditText();
}

} // namespace

LookupWindow::LookupWindow(const widgetkit::Services& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("کد آزمودني")});
    // Must come before buildWindow(), which decides by m_main whether to create the models. The
    // error text is kept for run().
    m_main = openExamineeDatabase(m_services.folder, &m_openError);
    buildWindow();
    widgetkit::applyCurrentSkin(this, m_services.folder);
    if (!m_main)
        return;
    // An open database can still fail to give the list. The grid then has 0 rows, and
    // selectNewest() returns without selecting any.
    if (!m_model->isReadable())
        reportUnreadable();
    selectNewest();
}

LookupWindow::~LookupWindow()
{
    // The models read through the connection; they go first.
    delete m_grid;
    // Created without a parent, so nothing else deletes them. The grid goes before its model, and
    // all of these pointers are null when the database did not open, which delete accepts.
    delete m_model;
    delete m_firstNames;
    delete m_lastNames;
    // With m_model null, a filter slot called during the rest of the destruction returns at once.
    m_grid = nullptr;
    m_model = nullptr;
    m_firstNames = m_lastNames = nullptr;
}

int LookupWindow::run()
{
    // Passes on whether the database opened, with the error text from the constructor for the case
    // that it did not.
    return widgetkit::runWithMainDatabase(m_services, *this, m_main != nullptr, QStringLiteral("کد آزمودني"),
                                          m_openError);
}

// Builds every control in either case and connects the buttons. Only the last part, from the check
// of m_main on, needs the database.
void LookupWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    // The examinee grid with its caption bar.
    auto* caption = new QLabel(QStringLiteral("مشخصات آزمودني"), this);
    caption->setObjectName(QLatin1String(names::kGridCaption));
    caption->setAlignment(Qt::AlignCenter);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setFrameShape(QFrame::StyledPanel);
    caption->setMargin(4);
    layout->addWidget(caption);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QLatin1String(names::kGrid));
    m_grid->setAccessibleName(QStringLiteral("فهرست آزمودني ها"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // One fixed height for all rows means that the view need not ask for cell contents to lay them
    // out. Each such question would make the model read pages that nobody is looking at.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 10);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setMinimumSize(600, 320);
    layout->addWidget(m_grid, 1);

    // Filters.
    auto* filters = new QGridLayout;
    filters->setHorizontalSpacing(8);
    m_firstNameBox = choiceBox(names::kFirstNameBox, this);
    m_lastNameBox = choiceBox(names::kLastNameBox, this);
    m_groupBox = choiceBox(names::kGroupBox, this);
    m_groupBox->addItems(vocab::groups());
    // Adding items to an empty QComboBox selects the first one, which would look like a chosen
    // group while the grid shows everyone.
    emptyBox(m_groupBox);
    // Replaces the minimum of 150 from choiceBox(), so it has to come after that call.
    m_groupBox->setMinimumWidth(70);
    m_groupBox->setToolTip(QStringLiteral("گروه را انتخاب كنيد"));
    const QList<QPair<QString, QComboBox*>> filterBoxes = {
        {QStringLiteral(" :نام "), m_firstNameBox},
        {QStringLiteral(" :نام خانوادگي"), m_lastNameBox},
        {QStringLiteral(" :گروه"), m_groupBox},
    };
    // Box i has its caption in column 2i and itself in column 2i + 1, so the boxes stand in
    // columns 1, 3 and 5. The stretch set below for 1 and 3 gives spare width to the two name
    // boxes and leaves the group box narrow.
    for (int i = 0; i < filterBoxes.size(); ++i) {
        QLabel* caption = widgetkit::fieldLabel(filterBoxes[i].first, this);
        widgetkit::captionFor(caption, filterBoxes[i].second);
        widgetkit::alignPersian(filterBoxes[i].second);
        filters->addWidget(caption, 0, i * 2);
        filters->addWidget(filterBoxes[i].second, 0, i * 2 + 1);
    }
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    layout->addLayout(filters);

    // The delete panel.
    auto* deletePanel = new QGroupBox(QStringLiteral("حذف کردن آزمودني"), this);
    deletePanel->setObjectName(QLatin1String(names::kDeletePanel));
    auto* deleteRow = new QHBoxLayout(deletePanel);
    auto* codeCaption = new QLabel(QStringLiteral("کد آزمودني را وارد کنيد"), deletePanel);
    deleteRow->addWidget(codeCaption);
    m_codeBox = new QLineEdit(deletePanel);
    widgetkit::captionFor(codeCaption, m_codeBox);
    m_codeBox->setObjectName(QLatin1String(names::kCodeBox));
    // The rest of the window may run from right to left, but a code is read from left to right.
    m_codeBox->setLayoutDirection(Qt::LeftToRight);
    m_codeBox->setMaximumWidth(160);
    deleteRow->addWidget(m_codeBox);
    auto* deleteButton =
        widgetkit::namedButton(names::kDeleteButton, QStringLiteral("حذف "), deletePanel, QSize(96, 0));
    deleteRow->addWidget(deleteButton);
    deleteRow->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(deletePanel, 1);
    m_historyButton =
        widgetkit::namedButton(names::kHistoryButton, QStringLiteral("تاريخچه تغييرات"), this, QSize(96, 0));
    m_historyButton->setToolTip(QStringLiteral("تاريخچه تغييرات آزمودني انتخاب شده در جدول"));
    bottom->addWidget(m_historyButton, 0, Qt::AlignBottom);
    auto* exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this, QSize(96, 0));
    bottom->addWidget(exitButton, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    widgetkit::describeControls(
        this, {
                  {names::kGrid, QStringLiteral("كد، نام و مشخصات آزمودني هاي ثبت شده؛ با نام يا گروه محدود مي شود")},
                  {names::kFirstNameBox, QStringLiteral("فهرست را به آزمودني هاي اين نام محدود مي كند")},
                  {names::kLastNameBox, QStringLiteral("فهرست را به آزمودني هاي اين نام خانوادگي محدود مي كند")},
                  {names::kGroupBox, QStringLiteral("فهرست را به آزمودني هاي اين گروه محدود مي كند")},
                  {names::kCodeBox, QStringLiteral("كد آزمودني براي حذف، يا براي ديدن تاريخچه او")},
                  {names::kDeleteButton, QStringLiteral("آزمودني با كد نوشته شده را پس از پرسش حذف مي كند")},
                  {names::kExitButton, QStringLiteral("پنجره كد آزمودني را مي بندد")},
              });

    connect(deleteButton, &QPushButton::clicked, this, &LookupWindow::deleteExaminee);
    // Enter in the code box does the same as the delete button; the question in deleteExaminee()
    // still stands before the deletion.
    connect(m_codeBox, &QLineEdit::returnPressed, this, &LookupWindow::deleteExaminee);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_historyButton, &QPushButton::clicked, this, &LookupWindow::showHistory);
    // Typing and choosing from the list are separate signals, so each needs its own connection.
    // Neither is sent when the program itself changes the box, which lets emptyBox() work quietly.
    connect(m_groupBox->lineEdit(), &QLineEdit::textEdited, this, &LookupWindow::filterByGroup);
    connect(m_groupBox, &QComboBox::textActivated, this, &LookupWindow::filterByGroup);

    // The exit button stays enabled, so the window can still be closed. Returning here leaves
    // m_model null, the state that the filter slots test for.
    if (!m_main) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_grid, m_firstNameBox, m_lastNameBox, m_groupBox,
                                                          deletePanel, m_historyButton})
            w->setEnabled(false);
        return;
    }

    m_model = new ExamineeTableModel(*m_main);
    m_grid->setModel(m_model);
    m_grid->setColumnWidth(0, 120);
    m_grid->setColumnWidth(1, 150);
    m_grid->setColumnWidth(2, 170);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Sorting by a column is offered; a third click on a title goes back to the order of registration.
    m_grid->horizontalHeader()->setSortIndicatorClearable(true);
    // Cleared before sorting is switched on, because setSortingEnabled(true) sorts at once by the
    // current indicator. With -1 the model keeps table order, on which selectNewest() relies.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);

    // A listing of its own, so that looking up suggestions does not disturb the filter, sort or
    // last error of the grid's listing.
    m_completions = std::make_unique<ExamineeListing>(*m_main);
    // Each row ties a box to the member that will hold its model, the column it reads and the slot
    // it calls. Another name box would need a row here, a delete in the destructor and an
    // emptyBox() call in the other filters.
    const struct {
        QComboBox* box;
        NameListModel** model;
        Column column;
        void (LookupWindow::*filter)(const QString&);
    } nameBoxes[] = {
        {m_firstNameBox, &m_firstNames, Column::FirstName, &LookupWindow::filterByFirstName},
        {m_lastNameBox, &m_lastNames, Column::LastName, &LookupWindow::filterByLastName},
    };
    for (const auto& n : nameBoxes) {
        // The box's own completer would read every name at once and fill in the rest of a name as
        // it is typed; a partly typed name must stay partly typed, so suggestions for the typed
        // beginning come in a list below the box instead.
        n.box->lineEdit()->setCompleter(nullptr);
        *n.model = new NameListModel(*m_main, n.column);
        n.box->setModel(*n.model);
        // setModel() selects the first name by itself; this takes the choice back before the
        // filter signals are connected.
        n.box->setCurrentIndex(-1);
        // The string list behind the completer starts empty and is refilled by updateCompletions()
        // as the user types, so the completer never holds more than one short batch of names.
        auto* completer = new QCompleter(new QStringListModel(this), this);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->popup()->setLayoutDirection(Qt::RightToLeft);
        n.box->lineEdit()->setCompleter(completer);
        // Copied out because the lambda lives on after the nameBoxes array is gone.
        const Column column = n.column;
        connect(n.box->lineEdit(), &QLineEdit::textEdited, this,
                [this, completer, column](const QString& text) { updateCompletions(completer, column, text); });
        // Connected after the suggestions, and Qt calls slots in the order of connection, so the
        // suggestions are refreshed before the grid is filtered.
        connect(n.box->lineEdit(), &QLineEdit::textEdited, this, n.filter);
        connect(n.box, &QComboBox::textActivated, this, n.filter);
        // A name taken from the popup is put into the box without textEdited, so it needs a
        // connection of its own to reach the filter.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this, n.filter);
    }
}

void LookupWindow::updateCompletions(QCompleter* completer, Column column, const QString& prefix)
{
    // The cast relies on buildWindow(), which gives each of these completers a QStringListModel.
    auto* model = static_cast<QStringListModel*>(completer->model());
    // An emptied box clears the suggestions without a query.
    model->setStringList(prefix.isEmpty() ? QStringList()
                                          : m_completions->distinctValues(column, prefix, kCompletions));
}

void LookupWindow::reportUnreadable()
{
    m_services.messages->show(Message::waiting(
        QStringLiteral("Error"), QStringLiteral("فهرست آزمودني ها خوانده نشد.") + u'\n' + m_model->lastError(),
        MessageIcon::Warning));
}

// Each filter replaces the previous one and compares whole texts; the boxes it empties are emptied
// without starting filters of their own. An emptied box shows every examinee again.
void LookupWindow::filterByGroup(const QString& group)
{
    if (!m_model)
        return;
    // The box that started the filter is not among those emptied, since the user may still be
    // typing in it.
    emptyBox(m_firstNameBox);
    emptyBox(m_lastNameBox);
    // Resets the model, which also drops the grid's selection. showHistory() then finds no current
    // row until the user picks one.
    m_model->setFilter(Column::Group, group);
    m_grid->scrollToTop();
}

void LookupWindow::filterByFirstName(const QString& name)
{
    if (!m_model)
        return;
    // Runs at each keystroke, so a half-typed name leaves in the grid only those whose whole first
    // name is that text.
    m_model->setFilter(Column::FirstName, name);
    m_grid->scrollToTop();
    emptyBox(m_lastNameBox);
    emptyBox(m_groupBox);
}

void LookupWindow::filterByLastName(const QString& name)
{
    if (!m_model)
        return;
    emptyBox(m_firstNameBox);
    emptyBox(m_groupBox);
    m_model->setFilter(Column::LastName, name);
    m_grid->scrollToTop();
}

// Uses the models without testing them, so a caller must first make sure that the database is
// open, as deleteExaminee() does.
void LookupWindow::showAll()
{
    for (QComboBox* box : {m_firstNameBox, m_lastNameBox, m_groupBox})
        emptyBox(box);
    m_model->clearFilter();
    // A deletion may have removed the last bearer of a name, so the lists of names are read again
    // too. That resets the models under the two boxes, and both are therefore emptied once more
    // below.
    m_firstNames->refresh();
    m_lastNames->refresh();
    emptyBox(m_firstNameBox);
    emptyBox(m_lastNameBox);
    if (!m_model->isReadable())
        reportUnreadable();
}

void LookupWindow::selectNewest()
{
    // This is the whole count only while no filter is set. Under a filter it covers just the rows
    // fetched so far, and the last of them need not be the newest, so showAll() belongs before
    // this call.
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // In the order of registration the newest examinee is the last row.
    const bool tableOrder = m_grid->horizontalHeader()->sortIndicatorSection() < 0;
    // With 250 examinees in table order this is row 249. When the user has sorted by a column, the
    // last row says nothing about age, and the first one is taken instead.
    const int row = tableOrder ? rows - 1 : 0;
    // Through the selection model: selectRow() finds no column before a right-to-left grid is laid out.
    const QModelIndex index = m_model->index(row, 0);
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index, QAbstractItemView::PositionAtBottom);
}

void LookupWindow::showHistory()
{
    if (!m_main)
        return;
    // The code typed in the delete panel (an examinee deleted already has a history too), or else the
    // examinee chosen in the grid.
    QString code = m_codeBox->text().trimmed();
    QString name;
    const QModelIndex current = m_grid->currentIndex();
    // A typed code wins over the grid's row. The name is then left empty, even if that row is the
    // same examinee, and the history's caption shows the code alone.
    if (code.isEmpty() && current.isValid()) {
        // Columns 0, 1 and 2 of the model are code, first name and last name, whatever order the
        // rows are sorted in.
        code = m_model->index(current.row(), 0).data().toString();
        name = m_model->index(current.row(), 1).data().toString() + u' ' +
               m_model->index(current.row(), 2).data().toString();
    }
    // Reached with nothing typed and no current row, for example after a filter has reset the
    // grid.
    if (code.isEmpty()) {
        m_services.messages->show(Message::selfClosing(QStringLiteral("ابتدا آزمودني را در جدول انتخاب کنيد")));
        return;
    }
    HistoryWindow history(m_services, *m_main, code, name, this);
    // Loaded before it is shown: if the trail cannot be read, load() has already shown the message
    // and no empty window follows. The window lives on the stack, so it is gone before m_main can
    // be.
    if (history.load())
        widgetkit::runModal(m_services, history);
}

void LookupWindow::deleteExaminee()
{
    if (!m_main)
        return;
    MessageSink& messages = *m_services.messages;
    // Yields either the examinee's record or a refusal with its message; the code below needs the
    // record for the name in the question.
    const ExamineeChoice choice = chooseExaminee(*m_main, m_codeBox->text().trimmed(), UnknownCodeWording::NoSuchCode);
    if (!choice) {
        messages.show(*choice.refusal);
        // A refusal that carries a code brings back the full list without a filter. With no code
        // the grid and its filter stay as they are.
        if (!choice.code.isEmpty())
            showAll();
        return;
    }
    const QString& code = choice.code;
    // The question names whom it deletes, and Enter pressed by habit answers "خير".
    QString whom = QStringLiteral("كد %1").arg(code);
    // Trimmed after joining, so a record with only one of the two names leaves no stray space, and
    // one with neither is named by its code alone.
    const QString name = (choice.record->person.firstName + u' ' + choice.record->person.lastName).trimmed();
    if (!name.isEmpty())
        whom += QStringLiteral("  -  ") + name;
    const MessageAnswer answer = messages.show(
        Message::question(QLatin1String(kProgramTitle), QStringLiteral("آيا براي حذف کردن مطمئن هستيد؟") + u'\n' + whom,
                          MessageIcon::None));
    // Any answer but yes skips the deletion and goes on to the full list below, so a filter set
    // before the question is cleared in that case too.
    if (answer == MessageAnswer::Yes) {
        QString error;
        // The namespace is needed: inside this class the plain name would find the slot itself and
        // not the function of the store.
        if (!velor::deleteExaminee(*m_main, code, &error)) {
            // Nothing was deleted (one transaction); the grid keeps showing what it showed.
            messages.show(Message::waiting(
                QStringLiteral("Error"),
                QStringLiteral("آزمودني حذف نشد و هيچ اطلاعاتي از او پاک نشد.") + u'\n' + error, MessageIcon::Warning));
            return;
        }
        messages.show(Message::selfClosing(QStringLiteral("حذف با موفقيت انجام گرفت")));
    }
    showAll();
    // Follows showAll(), whose reset has dropped the selection. The grid is in full again by then,
    // so in table order the last row is the examinee registered last.
    selectNewest();
}

} // namespace velor::registry
