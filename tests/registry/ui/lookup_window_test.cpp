// The code lookup window: the examinee grid, its filters and the deletion of an examinee.
#include "registry/ui/examinee_models.h"
#include "registry/ui/history_window.h"
#include "registry/ui/lookup_window.h"
#include "storage/examinee_store.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

namespace velor::testing {
namespace {

using registry::LookupWindow;

// Fixture for the lookup window over five examinees. The member order matters: window is declared
// after f and so destroyed first, while the services it was given still exist.
struct LookupTest : ::testing::Test {
    WindowFixture f;
    std::unique_ptr<LookupWindow> window;

    void SetUp() override
    {
        // The order of these rows is the order of registration that the tests expect, and it
        // differs from the order of codes. Names and groups overlap on purpose: 5 and 7 share a
        // first name, 007 and 7 a last name and a group. Codes 007 and 7 are equal as numbers but
        // are two examinees.
        f.addExaminee({"5", "علي", "رضايي", "A"});
        f.addExaminee({"007", "مريم", "احمدي", "C"});
        f.addExaminee({"7", "علي", "احمدي", "C"});
        f.addExaminee({"12", "زهرا", "كريمي", "B"});
        f.addExaminee({"3", "سارا", "رضايي", "C"});
    }

    // Rows and triggers a test adds must be in place before this call if the window is to show
    // them on opening. A second call replaces the earlier window, so widget pointers taken from
    // that one become invalid.
    LookupWindow& open()
    {
        window = std::make_unique<LookupWindow>(f.services());
        window->show();
        return *window;
    }

    // Searches the current window, so open() has to come first, or window has to be set by the
    // test itself.
    template <typename T> T* child(const char* name) { return childOf<T>(window.get(), QLatin1String(name)); }

    QTableView* grid() { return child<QTableView>("DataGrid1"); }

    // Reads column 0, the code, from top to bottom, so a comparison covers the order and any
    // repeated row as well as the content.
    QStringList shownCodes()
    {
        QStringList codes;
        QAbstractItemModel* model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            codes << model->index(row, 0).data().toString();
        return codes;
    }

    QString selectedCode()
    {
        // selectedRows() gives the index in column 0 of each selected row, which is the code. No
        // selection and a selection of several rows both come back as an empty string, so a
        // comparison with a code also demands a single selected row.
        const QModelIndexList rows = grid()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }

    void deleteCode(const QString& code)
    {
        auto* codeBox = child<QLineEdit>("Text3");
        codeBox->setText(code);
        // click() runs the whole deletion before it returns, question included. An answer must
        // therefore be queued beforehand, and the messages can be read right after.
        child<QPushButton>("Command2")->click();
    }
};

TEST_F(LookupTest, OpensWithEveryExamineeAndTheNewestSelected)
{
    open();
    EXPECT_EQ(window->objectName(), "FrmCode");
    EXPECT_EQ(window->windowTitle(), "کد آزمودني");
    EXPECT_EQ(child<QWidget>("DataGrid1Caption")->property("text").toString(), "مشخصات آزمودني");
    QAbstractItemModel* model = grid()->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"کد آزمودني", "نام", "نام خانوادگي", "گروه"}));
    EXPECT_EQ(shownCodes(), (QStringList{"5", "007", "7", "12", "3"}));
    EXPECT_EQ(selectedCode(), "3");
    EXPECT_EQ(model->index(1, 1).data().toString(), "مريم");
    EXPECT_EQ(model->index(1, 2).data().toString(), "احمدي");
    EXPECT_EQ(model->index(1, 3).data().toString(), "C");
}

TEST_F(LookupTest, EachFilterReplacesThePreviousAndEmptiesTheOtherBoxes)
{
    open();
    auto* first = child<QComboBox>("DataCombo6");
    auto* last = child<QComboBox>("DataCombo1");
    auto* group = child<QComboBox>("Combo3");

    // Group "C" from its list: only group C, both name boxes emptied.
    first->setEditText(QStringLiteral("علي"));
    last->setEditText(QStringLiteral("احمدي"));
    group->setCurrentIndex(group->findText("C"));
    // QComboBox emits textActivated for a user's choice but not for setCurrentIndex, so the test
    // emits it to stand for the click in the list.
    emit group->textActivated(QStringLiteral("C"));
    EXPECT_EQ(shownCodes(), (QStringList{"007", "7", "3"}));
    EXPECT_EQ(first->currentText(), "");
    EXPECT_EQ(last->currentText(), "");

    // A first name typed letter by letter: a partly typed name shows nobody, the whole name
    // its examinees of every group; the group box is emptied.
    first->lineEdit()->setFocus();
    typeText(first->lineEdit(), QStringLiteral("عل"));
    EXPECT_EQ(shownCodes(), QStringList{});
    EXPECT_EQ(group->currentText(), "");
    // The last letter completes the name. Examinees 5 and 7 are in groups A and C, so finding both
    // shows that the group filter is gone.
    typeText(first->lineEdit(), QStringLiteral("ي"));
    EXPECT_EQ(shownCodes(), (QStringList{"5", "7"}));

    // The last name replaces the first-name filter.
    last->lineEdit()->setFocus();
    // The box was emptied by the group choice, so the typed letters are its whole text and not an
    // addition to the earlier name.
    typeText(last->lineEdit(), QStringLiteral("رضايي"));
    EXPECT_EQ(shownCodes(), (QStringList{"5", "3"}));
    EXPECT_EQ(first->currentText(), "");

    // A group typed by hand; a group nobody belongs to shows nobody.
    group->lineEdit()->setFocus();
    typeText(group->lineEdit(), QStringLiteral("G"));
    EXPECT_EQ(shownCodes(), QStringList{});
    EXPECT_EQ(last->currentText(), "");

    // Emptying the box shows everybody again.
    pressKey(group->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(shownCodes().size(), 5);
}

TEST_F(LookupTest, NameListsOfferEachNameOnceAndAnEntryFilters)
{
    open();
    auto* first = child<QComboBox>("DataCombo6");
    QStringList names;
    for (int i = 0; i < first->count(); ++i)
        names << first->itemText(i);
    // Five examinees give four names: the one shared by 5 and 7 is listed once, and the list is
    // sorted by name and not by registration.
    EXPECT_EQ(names, (QStringList{"زهرا", "سارا", "علي", "مريم"}));
    first->setCurrentIndex(2);
    emit first->textActivated(first->currentText());
    EXPECT_EQ(shownCodes(), (QStringList{"5", "7"}));

    // Typing offers the names that begin with what is typed, without filling the box.
    auto* last = child<QComboBox>("DataCombo1");
    last->lineEdit()->setFocus();
    typeText(last->lineEdit(), QStringLiteral("ا"));
    QAbstractItemModel* offered = last->lineEdit()->completer()->model();
    // Two examinees have this last name, yet it is offered once.
    ASSERT_EQ(offered->rowCount(), 1);
    EXPECT_EQ(offered->index(0, 0).data().toString(), "احمدي");
    // If the completer filled the box, the filter would act on a name the user had not finished.
    // The single letter stays, and since names are matched whole, the grid is empty.
    EXPECT_EQ(last->currentText(), "ا");
    EXPECT_EQ(shownCodes(), QStringList{});
}

TEST_F(LookupTest, SortsByAColumnAndBackToTheOrderOfRegistration)
{
    open();
    grid()->sortByColumn(0, Qt::AscendingOrder);
    // Codes sort as text, so 12 comes before 3.
    EXPECT_EQ(shownCodes(), (QStringList{"007", "12", "3", "5", "7"}));
    grid()->sortByColumn(3, Qt::DescendingOrder);
    // Within group C the order is 3, 7, 007, the reverse of registration, so descending order
    // turns the ties round as well.
    EXPECT_EQ(shownCodes(), (QStringList{"3", "7", "007", "12", "5"}));
    // Column -1 is Qt's way of asking for no sorting, which brings back the order of registration.
    grid()->sortByColumn(-1, Qt::AscendingOrder);
    EXPECT_EQ(shownCodes(), (QStringList{"5", "007", "7", "12", "3"}));
}

TEST_F(LookupTest, DeletingRemovesTheThreeRowsAndKeepsTheFinalScores)
{
    f.sql(QStringLiteral("INSERT INTO nahaee (Code, x) VALUES ('7', '75')"));
    open();
    // A filter is active when the delete starts. The list expected at the end has groups A and B
    // in it, so deleting also drops the filter.
    child<QComboBox>("Combo3")->setEditText("C");
    emit child<QComboBox>("Combo3")->textActivated("C");
    deleteCode("7");
    ASSERT_EQ(f.messages.messages.size(), 2);
    const Message& question = f.messages.messages[0];
    // The question says whom it deletes on a second line, and Enter answers "خير".
    EXPECT_EQ(question.text, "آيا براي حذف کردن مطمئن هستيد؟\nكد 7  -  علي احمدي");
    EXPECT_EQ(question.caption, "VELOR");
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    // The default protects against a hasty Enter. The delete still goes ahead in this test, since
    // the fixture agrees to a question when no answer has been queued.
    EXPECT_EQ(question.defaultAnswer, MessageAnswer::No);
    EXPECT_EQ(f.messages.messages[1].text, "حذف با موفقيت انجام گرفت");
    EXPECT_TRUE(f.messages.messages[1].isSelfClosing());
    for (const char* table : {"IDE", "Answer", "B2"}) {
        EXPECT_EQ(f.rowsOf(table, "7"), 0) << table;
        // Code 007 has to survive the deletion of 7, which a numeric comparison of codes would not
        // ensure.
        EXPECT_EQ(f.rowsOf(table, "007"), 1) << table;
    }
    EXPECT_EQ(f.rowsOf("nahaee", "7"), 1);
    EXPECT_EQ(shownCodes(), (QStringList{"5", "007", "12", "3"}));
    EXPECT_EQ(selectedCode(), "3");
}

TEST_F(LookupTest, HistoryShowsTheChosenExamineesChangesNewestFirstAndExportsTheWholeTrail)
{
    {
        // The inner block releases this connection before the window is opened.
        auto main = f.folder.open(DbFile::Main);
        AnswerSet answers;
        answers[0] = QStringLiteral("2");
        // The two ways of storing differ so that the entries can be told apart: the answer sheet
        // is the older one, the workbook the newer. The entry for 12 must stay out of this
        // examinee's history but appear in the export.
        ASSERT_TRUE(storeAnswers(*main, "007", answers, AnswerWay::AnswerSheet));
        answers[0] = QStringLiteral("1");
        ASSERT_TRUE(storeAnswers(*main, "007", answers, AnswerWay::Workbook));
        ASSERT_TRUE(storeAnswers(*main, "12", answers, AnswerWay::AnswerFile));
    }
    const QString exported = f.folder.file("trail.csv");
    // Queued in advance, because the export asks for its file name while the history window is
    // still running.
    f.dialogs.fileNames.enqueue(exported);
    QStringList events, details;
    QString caption;
    widgetkit::Services services = f.services();
    // Takes the place of the modal loop. It runs inside the click on the history button, reads the
    // dialog while it exists and copies what is needed into the captured variables, which are
    // checked afterwards.
    services.runModal = [&](QDialog& dialog) {
        auto* history = qobject_cast<registry::HistoryWindow*>(&dialog);
        // EXPECT is used with a return of its own because ASSERT macros return nothing, which a
        // lambda that returns int does not allow.
        EXPECT_NE(history, nullptr);
        if (!history)
            return int(QDialog::Rejected);
        caption = childOf<QLabel>(history, "lblHistory")->text();
        QTableWidget* table = history->table();
        for (int row = 0; row < table->rowCount(); ++row) {
            events << table->item(row, 3)->text();
            details << table->item(row, 4)->text();
        }
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        childOf<QPushButton>(history, "cmdExportTrail")->click();
        return int(QDialog::Accepted);
    };
    // Built here and not through open(), which would pass the fixture's own services without the
    // replaced runModal.
    window = std::make_unique<LookupWindow>(services);
    window->show();
    grid()->setCurrentIndex(grid()->model()->index(1, 0)); // 007
    child<QPushButton>("cmdHistory")->click();

    EXPECT_TRUE(caption.contains(QStringLiteral("كد 007"))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("مريم"))) << caption.toStdString();
    // Asserted, not expected, because the next two lines index into a list of the same length.
    // Newest first puts the workbook at 0 and the answer sheet at 1.
    ASSERT_EQ(events, (QStringList{"ذخيره پاسخ ها", "ذخيره پاسخ ها"}));
    EXPECT_TRUE(details[0].contains(QStringLiteral("فايل اكسل"))) << details[0].toStdString();
    EXPECT_TRUE(details[1].contains(QStringLiteral("پاسخنامه"))) << details[1].toStdString();
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two entries for 007 and one for 12 make three, although the window itself showed two.
    EXPECT_EQ(file.readAll().count("answers-stored"), 3); // every examinee's entries
}

TEST_F(LookupTest, AnsweringNoDeletesNothingAndShowsEverybody)
{
    open();
    child<QComboBox>("Combo3")->setEditText("B");
    emit child<QComboBox>("Combo3")->textActivated("B");
    ASSERT_EQ(shownCodes(), QStringList{"12"});
    f.messages.queueAnswer(MessageAnswer::No);
    deleteCode("12");
    // The question is the sole message: a refusal is followed by neither a success nor an error
    // text.
    EXPECT_EQ(f.texts(), QStringList{"آيا براي حذف کردن مطمئن هستيد؟\nكد 12  -  زهرا كريمي"});
    for (const char* table : {"IDE", "Answer", "B2"})
        EXPECT_EQ(f.rowsOf(table, "12"), 1) << table;
    // The group filter is dropped even though nothing was deleted, so five rows are back and not
    // just the one of group B.
    EXPECT_EQ(shownCodes().size(), 5);
}

TEST_F(LookupTest, DeletesAnExamineeWithoutAnswerRows)
{
    // The last argument leaves out the answer rows, so the delete finds a row in IDE alone.
    f.addExaminee({"40", "نگار", "صادقي", "D"}, false);
    open();
    deleteCode("40");
    EXPECT_EQ(f.texts(),
              (QStringList{"آيا براي حذف کردن مطمئن هستيد؟\nكد 40  -  نگار صادقي", "حذف با موفقيت انجام گرفت"}));
    EXPECT_EQ(f.rowsOf("IDE", "40"), 0);
}

TEST_F(LookupTest, RefusesAnEmptyOrUnknownCode)
{
    // Code 07 equals 7 and 007 as a number but matches neither as text, so it is unknown.
    const struct {
        QString code;
        QString message;
    } cases[] = {
        {"", "شما بايد شماره آزمودني مورد نظر را وارد كنيد"},
        {"07", "فردي با اين کد وجود ندارد"},
        {"99", "فردي با اين کد وجود ندارد"},
    };
    open();
    for (const auto& c : cases) {
        // Cleared in each round so that the count below belongs to this code. A count of one also
        // shows that no confirmation was asked.
        f.messages.messages.clear();
        deleteCode(c.code);
        ASSERT_EQ(f.messages.messages.size(), 1) << c.code.toStdString();
        EXPECT_EQ(f.messages.messages[0].text, c.message);
        EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
    }
    EXPECT_EQ(shownCodes().size(), 5);
}

TEST_F(LookupTest, EnterInTheCodeBoxDeletesAndPersianDigitsAreCodes)
{
    open();
    auto* codeBox = child<QLineEdit>("Text3");
    codeBox->setFocus();
    typeText(codeBox, QStringLiteral("۰۰۷"));
    pressKey(codeBox, Qt::Key_Return);
    // The typed digits become 007 with both zeros kept, so examinee 7 is left alone.
    EXPECT_EQ(f.rowsOf("IDE", "007"), 0);
    EXPECT_EQ(f.rowsOf("IDE", "7"), 1);
}

TEST_F(LookupTest, AFailedDeleteSaysSoAndLeavesEveryRow)
{
    // The trigger makes SQLite fail the delete on B2 alone. IDE and Answer must keep their rows
    // too, which holds only if the three deletes are undone together.
    f.sql(QStringLiteral(
        "CREATE TRIGGER no_delete BEFORE DELETE ON B2 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    open();
    deleteCode("12");
    ASSERT_EQ(f.messages.messages.size(), 2);
    const Message& error = f.messages.messages[1];
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.icon, MessageIcon::Warning);
    // The database's own reason has to reach the user, after the sentence saying that the examinee
    // was not deleted.
    EXPECT_TRUE(error.text.contains("disk I/O error"));
    EXPECT_TRUE(error.text.startsWith("آزمودني حذف نشد"));
    for (const char* table : {"IDE", "Answer", "B2"})
        EXPECT_EQ(f.rowsOf(table, "12"), 1) << table;
}

TEST_F(LookupTest, ExitAndEscapeClose)
{
    open();
    child<QPushButton>("Command6")->click();
    EXPECT_FALSE(window->isVisible());
    open();
    // The key goes to the grid and not to the window, so Escape has to work while the grid has the
    // focus.
    pressKey(grid(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST(LookupLargeTest, AFilterOfManyGrowsAsTheGridScrollsAndShowsEveryRowOnce)
{
    // 450 examinees share a first name, typed with either yeh; the list is read a page at a time as
    // the grid scrolls, and in the end holds exactly them, in the order of registration.
    WindowFixture f;
    ASSERT_TRUE(f.main->transaction());
    QSqlQuery insert(f.main->handle());
    insert.prepare(QStringLiteral("INSERT INTO IDE (Code, FName, LName, \"Group\") VALUES (?, ?, ?, ?)"));
    QStringList expected;
    for (int i = 1; i <= 700; ++i) {
        // The remainders 0 to 8 are nine of every fourteen, and 700 rows make fifty full rounds,
        // which gives 450. Every third number gets the other form of yeh, so a filter that
        // compared the letters as they stand would miss those rows.
        const bool shared = i % 14 < 9;
        const QString name = !shared ? QStringLiteral("زهرا") : i % 3 ? QStringLiteral("مريم") : QStringLiteral("مریم");
        insert.addBindValue(QString::number(i));
        insert.addBindValue(name);
        insert.addBindValue(QStringLiteral("رضايي"));
        insert.addBindValue(QStringLiteral("A"));
        ASSERT_TRUE(insert.exec());
        if (shared)
            expected << QString::number(i);
    }
    ASSERT_TRUE(f.main->commit());
    ASSERT_EQ(expected.size(), 450);

    LookupWindow window(f.services());
    window.resize(700, 600);
    window.show();
    // Lets the window be laid out first, since how far the grid scrolls, and so what it fetches,
    // depends on its real size.
    QCoreApplication::processEvents();
    typeText(window.findChild<QComboBox*>("DataCombo6")->lineEdit(), QStringLiteral("مريم"));
    auto* grid = window.findChild<QTableView*>("DataGrid1");
    QAbstractItemModel* model = grid->model();
    EXPECT_LT(model->rowCount(), 450) << "the whole filter was read before it was shown";
    EXPECT_TRUE(model->canFetchMore({}));
    // Reaching the bottom makes the view ask the model for its next page. The limit of ten turns a
    // model that keeps offering more into a failed check and not an endless loop.
    for (int scrolls = 0; scrolls < 10 && model->canFetchMore({}); ++scrolls) {
        grid->scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(model->canFetchMore({}));
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    // Comparing the full lists in order also catches a row repeated or skipped where two pages
    // meet.
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(window.gridModel()->isReadable());
}

TEST(LookupLargeTest, OpensOnAHundredThousandExamineesReadingOnlyWhatIsShown)
{
    WindowFixture f;
    ASSERT_TRUE(f.main->transaction());
    QSqlQuery insert(f.main->handle());
    insert.prepare(QStringLiteral("INSERT INTO IDE (Code, FName, LName, \"Group\") VALUES (?, ?, ?, ?)"));
    for (int i = 1; i <= 100000; ++i) {
        insert.addBindValue(QString::number(i));
        // Each first name is different, so the name list is as long as the table and has to be
        // read in pages too.
        insert.addBindValue(QStringLiteral("نام%1").arg(i));
        insert.addBindValue(QStringLiteral("فاميل%1").arg(i % 977));
        insert.addBindValue(QString(QChar(u'A' + i % 7)));
        ASSERT_TRUE(insert.exec());
    }
    ASSERT_TRUE(f.main->commit());

    LookupWindow window(f.services());
    window.resize(700, 600);
    window.show();
    QCoreApplication::processEvents();
    auto* grid = window.findChild<QTableView*>("DataGrid1");
    // Without a filter the grid reports its full length at once, unlike the filtered list above,
    // which grows. The rows behind that length are read when they are shown.
    EXPECT_EQ(grid->model()->rowCount(), 100000);
    // value(0) gives an invalid index when nothing is selected, so the check fails with an empty
    // text and does not crash.
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).data().toString(), "100000");
    // Selecting the newest row needs the end of the table. Two pages are allowed because the last
    // one may be too short to fill the view.
    EXPECT_LE(window.gridModel()->pagesRead(), 2);
    auto* first = window.findChild<QComboBox*>("DataCombo6");
    // The name box holds one page after opening, out of 100000 different names.
    EXPECT_EQ(first->count(), registry::NameListModel::kPageSize);
}

} // namespace
} // namespace velor::testing
