/*
 * Drives the registration panel through its widgets and checks what reaches the database. Most
 * tests build the fixture, show the panel, hand it the database with start, fill the boxes by
 * object name and click Command8. They then read the outcome from three places: the saved signal,
 * the messages in the recording sink and the rows in the tables. The test with two workstations
 * replaces the fixture's database with several connections to one server and uses a thread to hold
 * a code open while the panel saves. The last test saves nothing and walks the Tab order.
 */
#include "registry/persian_calendar.h"
#include "registry/registration.h"
#include "registry/ui/registration_panel.h"
#include "storage/examinee.h"
#include "storage/examinee_store.h"
#include "storage/server_install.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

// Declaration order matters here: the database is opened from the folder and the panel is given
// the sink. Members are destroyed in reverse, so the panel goes before the sink, and the database
// before its folder.
struct PanelFixture {
    ProgramFolder folder;
    std::unique_ptr<Database> main = folder.open(DbFile::Main);
    RecordingSink messages;
    registry::RegistrationPanel panel{messages};

    // findChild gives null when the name or the type does not match, and the callers use the
    // result at once. Rename a widget in the panel and its name has to change here too.
    template <typename T> T* child(const char* name) { return panel.findChild<T*>(QString::fromLatin1(name)); }

    // Sets the widgets directly, with no key presses. The defaults, age 30 and education entry 3,
    // form a record that saves, so a test changes just the value it is about. The date and time
    // boxes, Text8 and Text9, are left as they are.
    void fill(const QString& code, const QString& age = "30", int education = 3)
    {
        child<QLineEdit>("Text11")->setText(code);
        child<QLineEdit>("Text6")->setText(QStringLiteral("زهرا"));
        child<QLineEdit>("Text4")->setText(QStringLiteral("محمدي"));
        child<QLineEdit>("Text5")->setText(age);
        child<QComboBox>("Combo2")->setCurrentIndex(1);
        child<QComboBox>("Combo1")->setCurrentIndex(1);
        child<QComboBox>("Combo4")->setCurrentIndex(0);
        child<QComboBox>("Combo3")->setCurrentIndex(2);
        child<QComboBox>("Combo5")->setCurrentIndex(education);
    }

    // QTest delivers the press and release before it returns, so a test can check the result on
    // the next line.
    void save() { QTest::mouseClick(child<QPushButton>("Command8"), Qt::LeftButton); }

    // Opens a new view for each count instead of keeping one across saves.
    qint64 rows(const QString& table)
    {
        TableView view(*main, table);
        return view.count();
    }
};

TEST(RegistrationPanel, OpensWithTodayTheTimeAndTheNextCode)
{
    PanelFixture f;
    f.panel.show();
    f.panel.start(*f.main);
    EXPECT_EQ(f.child<QLineEdit>("Text11")->text(), ""); // nobody registered yet
    EXPECT_EQ(f.child<QLineEdit>("Text8")->text(), persian::dateText(QDate::currentDate(), 0));
    EXPECT_FALSE(f.child<QLineEdit>("Text9")->text().isEmpty());
    EXPECT_TRUE(f.child<QLineEdit>("Text9")->isReadOnly());
    EXPECT_EQ(f.child<QComboBox>("Combo5")->currentText(), "");

    // The codes are saved out of order on purpose. The last one is 5, yet the box must then offer
    // 8, so the suggestion is the highest code plus one and not the latest plus one. The panel is
    // started again after each save, before the next code is filled in.
    for (const char* code : {"6", "7", "5"}) {
        f.fill(code);
        f.save();
        f.panel.start(*f.main);
    }
    EXPECT_EQ(f.child<QLineEdit>("Text11")->text(), "8");

    // The age box holds two characters at most, and digits only.
    QLineEdit* age = f.child<QLineEdit>("Text5");
    // Emptied first so that the limit is measured from zero characters. The keys go in as real key
    // events: 1 and 2 are taken and 3 is dropped.
    age->clear();
    QTest::keyClicks(age, "123");
    EXPECT_EQ(age->text(), "12");
}

TEST(RegistrationPanel, SavesThreeRowsAndSaysNothing)
{
    PanelFixture f;
    QSignalSpy saved(&f.panel, &registry::RegistrationPanel::saved);
    f.panel.show();
    f.panel.start(*f.main);
    // 18 is accepted here and 17 is refused in the next test, which pins the lower age limit from
    // both sides.
    f.fill("007", "18");
    f.save();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(f.messages.messages.isEmpty());
    for (const char* table : {"IDE", "Answer", "B2"})
        EXPECT_EQ(f.rows(table), 1) << table;
    // The code is kept as text, so leading zeros count: "007" is found and "7" is a different,
    // unused code.
    EXPECT_TRUE(examineeExists(*f.main, "007"));
    EXPECT_FALSE(examineeExists(*f.main, "7"));
}

TEST(RegistrationPanel, RefusalsKeepEverythingTyped)
{
    PanelFixture f;
    QSignalSpy saved(&f.panel, &registry::RegistrationPanel::saved);
    f.panel.show();
    f.panel.start(*f.main);

    f.fill("40", "17");
    // Both the name and the age are wrong now. The single message is about the name, so the name
    // is checked before the age and the save stops at the first refusal.
    f.child<QLineEdit>("Text6")->clear();
    f.save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages.last().text, "نام آزمودني را وارد کنيد");
    // The cursor is put in the box that has to be corrected.
    EXPECT_EQ(f.panel.focusWidget(), f.child<QLineEdit>("Text6"));

    f.fill("40", "17", 0); // too little schooling is refused before anything else is looked at
    f.save();
    EXPECT_EQ(f.messages.messages.last().caption, "مشکل در تحصيلات آزمودني");
    // Name and schooling are in order this time, so the check gets as far as the age.
    f.fill("40", "17");
    f.save();
    EXPECT_EQ(f.messages.messages.last().caption, "مشکل در سن آزمودني");
    // A refused value stays in its box for the user to correct.
    EXPECT_EQ(f.child<QLineEdit>("Text5")->text(), "17");
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(f.rows("IDE"), 0);
}

// Text can reach the code and age boxes without a key press (the middle mouse button pastes the
// selection, setText here does the same): the save holds it to the one rule for numbers.
TEST(RegistrationPanel, CodeAndAgeFollowTheNumberRuleHoweverTheyWereEntered)
{
    PanelFixture f;
    QSignalSpy saved(&f.panel, &registry::RegistrationPanel::saved);
    f.panel.show();
    f.panel.start(*f.main);

    // A quote inside the code, a letter after it, and an age whose second character is the letter
    // O instead of a zero. The focus entry names the box that must get the cursor.
    const struct {
        const char* code;
        const char* age;
        const char* focus;
    } refused[] = {{"50'01", "30", "Text11"}, {"5001x", "30", "Text11"}, {"5001", "3O", "Text5"}};
    for (const auto& r : refused) {
        // Cleared for each case, so that the count of one below belongs to this case alone.
        f.messages.messages.clear();
        f.fill(QString::fromUtf8(r.code), QString::fromUtf8(r.age));
        f.save();
        ASSERT_EQ(f.messages.messages.size(), 1) << r.code;
        EXPECT_EQ(f.messages.messages[0].text, "شما بايد عدد وارد كنيد") << r.code;
        EXPECT_EQ(f.panel.focusWidget(), f.child<QLineEdit>(r.focus)) << r.code;
    }
    EXPECT_EQ(f.rows("IDE"), 0);

    // Persian digits are the same digits: "۳۰" is thirty, and "۵۰۰۱" is stored as 5001 ...
    f.fill(QStringLiteral("۵۰۰۱"), QStringLiteral("۳۰"));
    f.save();
    ASSERT_EQ(saved.count(), 1);
    TableView ide(*f.main, "IDE");
    ide.filter("Code", "5001");
    ASSERT_TRUE(ide.hasRow());
    EXPECT_EQ(ide.text("Sen"), "30");
    // ... so "5001" typed afterwards is the same examinee.
    f.panel.start(*f.main);
    f.messages.messages.clear();
    f.fill("5001", "40");
    f.save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, "فردديگري با اين کد ثبت شده");
    // The refused duplicate left the first row as the single one.
    EXPECT_EQ(f.rows("IDE"), 1);
}

TEST(RegistrationPanel, AFailedSaveIsReportedAndStoresNothing)
{
    PanelFixture f;
    // The trigger makes inserts into B2 fail while IDE and Answer still accept theirs. Both tables
    // must be empty afterwards, which shows that the three inserts of one save stand or fall
    // together.
    ASSERT_TRUE(f.main->exec("CREATE TRIGGER refuse BEFORE INSERT ON B2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    QSignalSpy saved(&f.panel, &registry::RegistrationPanel::saved);
    f.panel.show();
    f.panel.start(*f.main);
    f.fill("50");
    f.save();
    EXPECT_EQ(saved.count(), 0);
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_TRUE(f.messages.messages[0].text.startsWith(QStringLiteral("ثبت آزمودني انجام نشد")));
    EXPECT_FALSE(f.messages.messages[0].isSelfClosing());
    EXPECT_EQ(f.rows("IDE"), 0);
    EXPECT_EQ(f.rows("Answer"), 0);
    EXPECT_EQ(f.child<QLineEdit>("Text11")->text(), "50");
}

// Two workstations on one server suggest the same free code; reception saves first. The room's save
// says the code was just taken, moves the code box on to the next free code and keeps every other
// field as typed; saving again registers the examinee under that code.
TEST(RegistrationPanel, ACodeJustTakenOnAnotherWorkstationMovesOnAndKeepsTheRest)
{
    velor::testing::ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QString error;
    // Each workstation is a connection of its own. The schema is installed once, through
    // reception, and the room finds it in the shared database.
    std::unique_ptr<Database> reception = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(reception) << error.toStdString();
    ASSERT_TRUE(installServerSchema(*reception, nullptr, &error)) << error.toStdString();
    std::unique_ptr<Database> room = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(room) << error.toStdString();

    RecordingSink messages;
    registry::RegistrationPanel panel{messages};
    QSignalSpy saved(&panel, &registry::RegistrationPanel::saved);
    panel.show();
    // Stores code 100 before the panel starts, so that the panel suggests 101.
    ASSERT_TRUE(saveRegistration(*reception,
                                 {"100", "علي", "كريمي", vocab::kMale, "40", vocab::maritalStatuses().at(0), "0", "B",
                                  vocab::educations().at(3), "1401/03/07", "09:00:00"},
                                 &error))
        << error.toStdString();
    // Must run before the thread inserts 101: the panel has to hold a suggestion that is overtaken
    // afterwards.
    panel.start(*room);
    auto* code = panel.findChild<QLineEdit*>("Text11");
    ASSERT_EQ(code->text(), "101");
    panel.findChild<QLineEdit*>("Text6")->setText(QStringLiteral("زهرا"));
    panel.findChild<QLineEdit*>("Text4")->setText(QStringLiteral("محمدي"));
    panel.findChild<QLineEdit*>("Text5")->setText("30");
    panel.findChild<QComboBox*>("Combo2")->setCurrentIndex(1);
    panel.findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
    panel.findChild<QComboBox*>("Combo4")->setCurrentIndex(0);
    panel.findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
    panel.findChild<QComboBox*>("Combo5")->setCurrentIndex(3);

    // Reception's save of the same code is under way: the room's check cannot see it yet, so the
    // room's save reaches the server and waits on the code until reception commits.
    enum { Running, Inserted, Failed };
    // Passes the thread's progress to the test. The click must wait for Inserted, or the room
    // could store 101 first and there would be no clash.
    std::atomic_int receptionState = Running;
    std::thread receptionSave([&] {
        QString openError;
        auto db = Database::openServer(server.settings(), &openError); // a connection belongs to its thread
        // The transaction is left open after the insert. PostgreSQL makes a second insert of the
        // same unique key wait until the first transaction ends, and that wait is what the test
        // needs.
        if (!db || !db->exec("BEGIN") ||
            !db->exec(QStringLiteral("INSERT INTO \"IDE\" (\"Code\", \"FName\") VALUES ('101', 'مريم')"))) {
            receptionState = Failed;
            return;
        }
        receptionState = Inserted;
        // Reception commits once the room's insert is waiting on the code (or after a guard).
        QDeadlineTimer guard(10000);
        // Looks for a session of this database that waits on a lock, which is the room's insert.
        // If none shows up within ten seconds the loop ends and the commit follows anyway, so the
        // room is not left waiting for ever.
        while (!guard.hasExpired()) {
            QSqlQuery q(db->handle());
            if (q.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                       "wait_event_type = 'Lock'") &&
                q.next() && q.value(0).toInt() > 0)
                break;
            QThread::msleep(5);
        }
        db->exec("COMMIT");
    });
    while (receptionState == Running)
        QThread::msleep(5);
    if (receptionState == Failed) {
        // Joined before FAIL, because FAIL returns from the test and destroying a thread that is
        // still joinable ends the whole program.
        receptionSave.join();
        FAIL() << "reception could not start its save";
    }
    // Blocks inside the save until the thread commits; then the server refuses the second 101.
    QTest::mouseClick(panel.findChild<QPushButton*>("Command8"), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 0);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, codeJustTakenMessage("101"));
    EXPECT_FALSE(messages.messages[0].isSelfClosing());
    // 101 is committed by now, so the next free code is 102.
    EXPECT_EQ(code->text(), "102");
    EXPECT_EQ(panel.focusWidget(), code);
    EXPECT_EQ(panel.findChild<QLineEdit*>("Text6")->text(), "زهرا");
    EXPECT_EQ(panel.findChild<QLineEdit*>("Text5")->text(), "30");
    EXPECT_EQ(panel.findChild<QComboBox*>("Combo5")->currentIndex(), 3);
    receptionSave.join();
    // Row 101 still holds reception's examinee; the room's refused save did not replace it.
    EXPECT_EQ(loadExaminee(*room, "101")->person.firstName, "مريم");

    // Nothing is retyped between the two clicks: the moved code and the kept fields are enough to
    // save.
    QTest::mouseClick(panel.findChild<QPushButton*>("Command8"), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    // Read through the other connection, which can see the row only once the room has committed
    // it.
    ASSERT_TRUE(loadExaminee(*reception, "102"));
    EXPECT_EQ(loadExaminee(*reception, "102")->person.firstName, "زهرا");
}
} // namespace

TEST(RegistrationPanel, TabFollowsTheRowsAndEveryFieldIsNamedByItsCaption)
{
    PanelFixture f;
    f.panel.show();
    // The label is set with a leading colon, and the code box must be announced without it.
    f.panel.setCodeLabel(QStringLiteral(":شماره پرونده"));
    // Read right to left, top to bottom: code, first name; last name, age; gender, marital status; ...
    const QList<QPair<const char*, QString>> order = {
        {"Text11", "شماره پرونده"}, {"Text6", "نام"},   {"Text4", "نام خانوادگي"}, {"Text5", "سن"},
        {"Combo2", "جنس"},          {"Combo1", "تاهل"}, {"Combo3", "گروه"},        {"Combo5", "تحصيلات"},
        {"Combo4", "وضعيت بستري"},  {"Text8", "تاريخ"}, {"Text9", "ساعت"},         {"Command8", QString()},
        {"Command10", QString()},
    };
    for (int i = 0; i < order.size(); ++i) {
        QWidget* field = f.child<QWidget>(order[i].first);
        ASSERT_TRUE(field) << order[i].first;
        // The two buttons have an empty caption in the table, so just their place in the order is
        // checked.
        if (!order[i].second.isEmpty()) {
            EXPECT_EQ(field->accessibleName(), order[i].second) << order[i].first;
        }
        // The last entry has no successor to compare with.
        if (i + 1 < order.size()) {
            // The next field Tab reaches that the panel holds.
            QWidget* next = field->nextInFocusChain();
            // The focus chain also holds helper widgets that are not in the table, so the walk
            // passes over names without one of the three prefixes. The chain is a ring, and coming
            // back to the panel itself ends the walk.
            while (next && next != &f.panel && !next->objectName().startsWith("Text") &&
                   !next->objectName().startsWith("Combo") && !next->objectName().startsWith("Command"))
                next = next->nextInFocusChain();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->objectName(), order[i + 1].first) << "after " << order[i].first;
        }
    }
}
