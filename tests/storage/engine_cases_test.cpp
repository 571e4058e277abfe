// One table of storage cases run on both engines: a SQLite program folder as on a single machine,
// and the same folder pointed by server.ini at a real PostgreSQL database made by `install --server`.
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/schema.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/cli_run.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

// Runs every TEST_P below once per engine, each time with a new folder and database. GetParam()
// chooses the engine, and the test bodies then use m_db without knowing which one they got, except
// where the SQL or the stored count differs and they ask isServer().
class BothEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        m_db = openOnEngine(GetParam(), m_folder.path(), m_server);
        ASSERT_TRUE(m_db);
    }

    // Registers an IDE row through a view, as the registration writes it.
    void addExaminee(const QString& code, const QString& first, const QString& last, const QString& group)
    {
        // Sen is given a leading zero on purpose, so that a column treated as a number would come
        // back as "34". A failed commit ends only this helper, not the test that called it.
        TableView ide(*m_db, "IDE");
        ide.addNew();
        ide.setValue("Code", code);
        ide.setValue("FName", first);
        ide.setValue("LName", last);
        ide.setValue("Group", group);
        ide.setValue("Sen", "034");
        ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
    }

    // Members are destroyed in reverse order: m_db closes its connection first, then m_server
    // goes, then the folder. Keep m_db last, or the connection would outlive what it is connected
    // to.
    ProgramFolder m_folder;
    std::unique_ptr<ServerDatabase> m_server;
    std::unique_ptr<Database> m_db;
};

TEST_P(BothEngines, TheExamineeTablesHaveTheSameColumns)
{
    // The lists are compared in order, key column first and then the text columns as the schema
    // lists them, so a column in another place fails as surely as a missing one.
    for (const TableSchema& table : schema::examineeTables())
        EXPECT_EQ(m_db->columns(table.name), QStringList{table.keyColumn} + table.textColumns)
            << table.name.toStdString();
}

TEST_P(BothEngines, CodesAndDigitsStayTextAndLookupsCompareTextExactly)
{
    // The two codes are the same number but different texts. Each must find its own row, and "07",
    // again the same number, must find none.
    addExaminee("007", "مريم", "رضايي", "A");
    addExaminee("7", "علي", "كريمي", "B");
    TableView ide(*m_db, "IDE");
    ASSERT_TRUE(ide.filter("code", "007")); // field names match without regard to case
    ASSERT_TRUE(ide.hasRow());
    EXPECT_EQ(ide.count(), 1);
    EXPECT_EQ(ide.text("Code"), "007");
    EXPECT_EQ(ide.value("Code").toString(), "007");
    EXPECT_EQ(ide.text("Sen"), "034");
    EXPECT_EQ(ide.text("FName"), "مريم");
    ASSERT_TRUE(ide.filter("Code", "7"));
    EXPECT_EQ(ide.text("LName"), "كريمي");
    ASSERT_TRUE(ide.filter("Code", "07"));
    EXPECT_FALSE(ide.hasRow());
    EXPECT_EQ(ide.count(), 0);
}

TEST_P(BothEngines, EmptyTextAndNoValueBothReadAsUnanswered)
{
    TableView answers(*m_db, "Answer");
    answers.addNew();
    answers.setValue("Code", "12");
    answers.setValue("1", "2");
    // Only text() is checked for this item. Whether the engine keeps an empty text or a null is
    // left open here, while item 3, never written, must be null on both.
    answers.setValue("2", QString(""));
    ASSERT_TRUE(answers.commit()) << answers.lastError().toStdString();
    ASSERT_TRUE(answers.filter("Code", "12"));
    EXPECT_EQ(answers.text("1"), "2");
    EXPECT_EQ(answers.text("2"), "");
    EXPECT_EQ(answers.text("3"), ""); // never written
    EXPECT_TRUE(answers.value("3").isNull());
}

TEST_P(BothEngines, RowsKeepTheOrderTheyWereAddedInAndUpdateAndDeleteOneRow)
{
    // The codes are added in an order that is neither ascending nor descending, so a view that
    // sorted by code could not pass by chance.
    for (const char* code : {"30", "10", "20"})
        addExaminee(code, "x", "y", "C");
    TableView ide(*m_db, "IDE");
    QStringList order;
    for (bool more = ide.moveFirst() && ide.hasRow(); more; more = ide.moveNext())
        order << ide.text("Code");
    EXPECT_EQ(order, (QStringList{"30", "10", "20"}));
    ASSERT_TRUE(ide.moveLast());
    EXPECT_EQ(ide.text("Code"), "20");

    ASSERT_TRUE(ide.filter("Code", "10"));
    // The carriage return and line feed must come back unchanged, as interpretations have several
    // lines. The filter is set again after the commit so that the text is read from the database.
    ide.setValue("Taf", "تفسير ذخيره شده\r\nسطر دوم");
    ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
    ASSERT_TRUE(ide.filter("Code", "10"));
    EXPECT_EQ(ide.text("Taf"), "تفسير ذخيره شده\r\nسطر دوم");
    ASSERT_TRUE(ide.remove());
    // The filter on "10" ends with this call; otherwise the count would be 0 and not 2. The row
    // "30" is then looked at to show that the update touched only the filtered row.
    ASSERT_TRUE(ide.reread());
    EXPECT_EQ(ide.count(), 2);
    ASSERT_TRUE(ide.filter("Code", "30"));
    EXPECT_TRUE(ide.text("Taf").isEmpty());
}

TEST_P(BothEngines, TheLookupListFiltersSortsAndPagesAlike)
{
    addExaminee("1", "مريم", "رضايي", "A");
    addExaminee("2", "علي", "احمدي", "B");
    addExaminee("3", "مريم", "بهرامي", "A");
    addExaminee("4", "سارا", "رضايي", "A");
    ExamineeListing listing(*m_db);
    EXPECT_EQ(listing.count(), 4);
    // By last name the order is 2, 3, then 1 and 4, which share one. Rows with equal names keep
    // the order in which they were added, and paging depends on that: without a fixed order for
    // ties a row could show on two pages or on none.
    listing.setSort(ExamineeListing::Column::LastName);
    QStringList codes;
    for (const ListedExaminee& e : listing.rows(0, 10, 4))
        codes << e.code;
    EXPECT_EQ(codes, (QStringList{"2", "3", "1", "4"}));
    // A page near the end is read backwards and still comes in order.
    codes.clear();
    // The third argument is the number of rows in the current list, 4 here and 2 under the filter
    // below. Starting at row 3 only one row is left, and it must be 4: a backward read that did
    // not also turn round the order of ties would give 1.
    for (const ListedExaminee& e : listing.rows(3, 10, 4))
        codes << e.code;
    EXPECT_EQ(codes, QStringList{"4"});

    listing.setFilter(ExamineeListing::Column::FirstName, "مريم");
    // No sort means the order of adding. Were the last name still in use, 3 would come before 1.
    listing.setSort(std::nullopt);
    EXPECT_EQ(listing.count(), 2);
    codes.clear();
    for (const ListedExaminee& e : listing.rows(0, 10, 2))
        codes << e.code;
    EXPECT_EQ(codes, (QStringList{"1", "3"}));

    // The text is matched at the start of the value: another last name in the table has the same
    // letter inside and is not returned. Two rows share the name found, yet it appears once. The
    // first-name filter does not apply here, since both rows it lets through are in group A and B
    // is still listed.
    EXPECT_EQ(listing.distinctValues(ExamineeListing::Column::LastName, "ر", 10), QStringList{"رضايي"});
    EXPECT_EQ(listing.distinctValues(ExamineeListing::Column::Group, "", 10), (QStringList{"A", "B"}));
}

// Gives a complete registration that the stores accept, so that a test names only what it cares
// about. Gender, marital status and education come from the vocabulary lists, and the age keeps a
// leading zero to show that it stays text.
Demographics person(const QString& code, const QString& first, const QString& group = "A")
{
    Demographics p;
    p.code = code;
    p.firstName = first;
    p.lastName = "رضايي";
    p.gender = vocab::kFemale;
    p.age = "034";
    p.marital = vocab::maritalStatuses().at(1);
    p.education = vocab::educations().at(2);
    p.inpatient = "0";
    p.group = group;
    p.date = "1401/03/07";
    p.time = "10:05";
    return p;
}

// The whole list's count (the grid's length) after every kind of change to IDE. On the server it is
// the count the server keeps, which must be exact: read back from its table as well.
TEST_P(BothEngines, TheWholeListsCountStaysExactWhateverChangesIDE)
{
    ExamineeListing kept(*m_db); // one listing over every step, as an open window keeps it
    // Compares every way of getting the count with a plain COUNT(*) of the table: a new listing,
    // the listing held open since the start, examineeCount() and, on the server, the stored
    // number. The long-lived listing would show a count remembered from an earlier step. A failed
    // ASSERT leaves only the lambda, so later steps still run.
    const auto expectCount = [&](qint64 expected, const char* step) {
        QSqlQuery q(m_db->handle());
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"IDE\"") && q.next()) << step;
        EXPECT_EQ(q.value(0).toLongLong(), expected) << step;
        EXPECT_EQ(ExamineeListing(*m_db).count(), expected) << step;
        EXPECT_EQ(kept.count(), expected) << step;
        EXPECT_EQ(examineeCount(*m_db), expected) << step;
        if (m_db->isServer()) {
            ASSERT_TRUE(q.exec("SELECT \"Rows\" FROM \"IDE_Count\"") && q.next()) << step;
            EXPECT_EQ(q.value(0).toLongLong(), expected) << step;
        }
    };
    expectCount(0, "a new database");
    QString error;
    for (const char* code : {"1", "2", "3"})
        ASSERT_TRUE(createExaminee(*m_db, person(code, "مريم"), &error)) << error.toStdString();
    expectCount(3, "three registrations");
    {
        // Leaving the scope without commit() rolls the insert back. The count has to be 4 inside
        // and 3 again afterwards, so a stored count must be undone together with the row.
        Transaction rolledBack(*m_db);
        ASSERT_TRUE(rolledBack.isOpen());
        ASSERT_TRUE(m_db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"4"}));
        EXPECT_EQ(ExamineeListing(*m_db).count(), 4); // seen inside its own transaction
    }
    expectCount(3, "a registration rolled back");
    // One statement adds three rows, so the count must grow by the number of rows and not by one
    // per statement: 3 + 3 = 6.
    ASSERT_TRUE(
        m_db->exec("INSERT INTO \"IDE\" (\"Code\", \"Group\") VALUES (?, 'B'), (?, 'B'), (?, 'B')", {"5", "6", "7"}));
    expectCount(6, "three rows in one statement");
    ASSERT_TRUE(deleteExaminee(*m_db, "2", &error)) << error.toStdString();
    expectCount(5, "one examinee deleted");
    // An update must not move the count. It also puts examinee 1 in group B with 5, 6 and 7, so
    // the delete below takes four rows and leaves only 3.
    ASSERT_TRUE(m_db->exec("UPDATE \"IDE\" SET \"Group\" = 'B' WHERE \"Code\" = ?", {"1"}));
    expectCount(5, "a row changed");
    ASSERT_TRUE(m_db->exec("DELETE FROM \"IDE\" WHERE \"Group\" = ?", {"B"}));
    expectCount(1, "four rows deleted in one statement");
    // SQLite has no TRUNCATE statement. On PostgreSQL it is tried because it does not fire delete
    // triggers, so the stored count needs a trigger of its own to return to 0.
    ASSERT_TRUE(m_db->exec(m_db->isServer() ? "TRUNCATE \"IDE\"" : "DELETE FROM \"IDE\""));
    expectCount(0, "the table emptied");
    ASSERT_TRUE(createExaminee(*m_db, person("8", "علي"), &error)) << error.toStdString();
    expectCount(1, "a registration after emptying");
}

// The typed stores give the same answers on both engines: registration, answers one by one and all
// at once, corrections, the saved interpretation, final scores, the walk over every examinee and
// deletion.
TEST_P(BothEngines, TheTypedStoresWorkAlike)
{
    QString error;
    ASSERT_TRUE(createExaminee(*m_db, person("007", "مريم", "C"), &error)) << error.toStdString();
    ASSERT_TRUE(createExaminee(*m_db, person("7", "علي"), &error)) << error.toStdString();
    EXPECT_EQ(examineeCount(*m_db), 2);
    EXPECT_EQ(lastAddedCode(*m_db), QString("7"));
    EXPECT_TRUE(examineeExists(*m_db, "007"));
    EXPECT_FALSE(examineeExists(*m_db, "07"));
    // No answers have been stored yet, so registration itself must have made the answer rows.
    EXPECT_TRUE(hasAnswerRows(*m_db));

    AnswerSet answers;
    // Items are numbered from 1 and the array from 0. Item 1 gets "1", item 2 gets "2", item 3
    // stays empty, and so on up to 175, so that all values and the gaps between them pass through
    // both answer tables.
    for (int item = 1; item <= 175; ++item)
        answers[size_t(item - 1)] = item % 3 == 0 ? QString() : QString::number(item % 3);
    ASSERT_TRUE(storeAnswers(*m_db, "007", answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();
    // The spaces round the answer are removed before it is stored: item 150 is read back below, at
    // index 149, as "2".
    ASSERT_TRUE(storeAnswer(*m_db, "7", 150, " 2 ", AnswerWay::OnScreenTest, &error)) << error.toStdString();
    ASSERT_TRUE(ensureAnswerRows(*m_db, "007", &error)) << error.toStdString(); // adds nothing

    const std::optional<ExamineeRecord> stored = loadExaminee(*m_db, "007");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->person.firstName, "مريم");
    EXPECT_EQ(stored->person.age, "034");
    EXPECT_EQ(stored->person.group, "C");
    EXPECT_EQ(stored->answers, answers);
    EXPECT_EQ(loadExaminee(*m_db, "7")->answers[149], "2");

    Demographics corrected = person("007", "مريم", "C");
    corrected.age = "035";
    corrected.group = "F"; // the group belongs to registration and stays
    ASSERT_TRUE(saveDemographics(*m_db, corrected, &error)) << error.toStdString();
    EXPECT_EQ(loadExaminee(*m_db, "007")->person.age, "035");
    EXPECT_EQ(loadExaminee(*m_db, "007")->person.group, "C");

    // QString() compares equal to an empty text as well as to a null one, so this accepts either
    // for an examinee without a saved interpretation.
    EXPECT_EQ(savedInterpretation(*m_db, "007"), QString());
    ASSERT_TRUE(saveInterpretation(*m_db, "007", "تفسير\r\nسطر دوم", &error)) << error.toStdString();
    EXPECT_EQ(savedInterpretation(*m_db, "007"), QString("تفسير\r\nسطر دوم"));

    EXPECT_FALSE(hasFinalScores(*m_db, "007"));
    ASSERT_TRUE(saveFinalScores(*m_db, "007", {{"Code", "007"}, {"Group", "C"}, {"SEN", "034"}}, &error))
        << error.toStdString();
    ASSERT_TRUE(saveFinalScores(*m_db, "007", {{"Code", "007"}, {"Group", "C"}, {"SEN", "035"}}, &error))
        << error.toStdString();
    EXPECT_TRUE(hasFinalScores(*m_db, "007"));
    TableView scores(*m_db, "nahaee");
    ASSERT_TRUE(scores.filter("Code", "007"));
    EXPECT_EQ(scores.count(), 1); // the second save updated the row
    EXPECT_EQ(scores.text("SEN"), "035");

    QStringList visited;
    // Each entry joins the code, item 1 and item 150. For 007 these are "1" and nothing, for 7
    // nothing and "2", so an answer given to the wrong examinee or read from the wrong table would
    // change the list.
    ASSERT_TRUE(forEachExaminee(
        *m_db,
        [&](const ExamineeRecord& r) {
            visited << r.person.code + u':' + r.answers[0] + r.answers[149];
            return true;
        },
        &error))
        << error.toStdString();
    EXPECT_EQ(visited, (QStringList{"007:1", "7:2"})); // item 150 of 007 was left empty

    ASSERT_TRUE(deleteExaminee(*m_db, "007", &error)) << error.toStdString();
    EXPECT_FALSE(loadExaminee(*m_db, "007"));
    EXPECT_TRUE(loadExaminee(*m_db, "7"));
    EXPECT_TRUE(hasFinalScores(*m_db, "007")); // final scores stay with a deleted examinee
}

// Saves for a code that is not (or no longer) registered store nothing and say so in Persian.
TEST_P(BothEngines, SavesForAnExamineeThatIsGoneStoreNothing)
{
    // Registering and then deleting gives a code that was once valid, the case of a window still
    // open on an examinee deleted elsewhere.
    QString error;
    ASSERT_TRUE(createExaminee(*m_db, person("12", "سارا"), &error)) << error.toStdString();
    ASSERT_TRUE(deleteExaminee(*m_db, "12", &error)) << error.toStdString();
    AnswerSet answers;
    answers.fill("2");
    const QString missing = examineeMissingMessage("12");
    // Every save is wrapped to take just the error pointer, so one loop can hold them all to the
    // same result. A new kind of save for an examinee belongs in this list.
    const std::function<bool(QString*)> saves[] = {
        [&](QString* e) { return storeAnswers(*m_db, "12", answers, AnswerWay::AnswerSheet, e); },
        [&](QString* e) { return storeAnswer(*m_db, "12", 3, "1", AnswerWay::OnScreenTest, e); },
        [&](QString* e) { return ensureAnswerRows(*m_db, "12", e); },
        [&](QString* e) { return saveDemographics(*m_db, person("12", "سارا"), e); },
        [&](QString* e) { return saveInterpretation(*m_db, "12", "متن", e); },
        [&](QString* e) {
            return saveFinalScores(*m_db, "12", {{"Code", "12"}}, e);
        },
    };
    int index = 0;
    for (const auto& save : saves) {
        // Clearing first makes sure that the message compared below comes from this save and not
        // from the one before.
        error.clear();
        EXPECT_FALSE(save(&error)) << index;
        EXPECT_EQ(error, missing) << index << ' ' << error.toStdString();
        ++index;
    }
    // A refused save must leave no part of itself behind, so all four tables are checked, not only
    // the one with the examinee.
    for (const char* table : {"IDE", "Answer", "B2", "nahaee"})
        EXPECT_EQ(TableView(*m_db, table).count(), 0) << table;
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             // Names each run after its engine in the test output, where
                             // GoogleTest would otherwise use a bare index. Such names may hold
                             // only letters, digits and underscores.
                             return std::string(info.param == Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

// A program folder whose server.ini names a fresh server database, installed by `install --server`
// (its output in m_output) and opened as the windows open it.
class InstalledServer : public ::testing::Test {
protected:
    // The order matters: install finds the server through the settings written to the folder, and
    // the database is opened only once its tables exist. GoogleTest skips the test body if an
    // ASSERT fails here.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.ok());
        QString error;
        ASSERT_TRUE(writeServerSettings(m_folder.path(), m_server.settings(), &error)) << error.toStdString();
        ASSERT_EQ(install(), 0) << m_output.toStdString();
        m_db = openExamineeDatabase(m_folder.path(), &error);
        ASSERT_TRUE(m_db) << error.toStdString();
    }

    // Returns the exit code, 0 for success. m_output is replaced on each run, so a check after a
    // second install sees only what that run reported.
    int install() { return runCli(m_folder.path(), {"install", "--server"}, &m_output); }

    ServerDatabase m_server;
    ProgramFolder m_folder;
    QString m_output;
    // Declared last so that the connection closes before the folder and the server database are
    // given up.
    std::unique_ptr<Database> m_db;
};

// install --server makes the examinee tables once, keeps them (and their rows) on every later run,
// and lets the server refuse a second examinee with the same code.
TEST_F(InstalledServer, CreatesOnlyWhatIsMissingAndTheServerKeepsCodesUnique)
{
    EXPECT_TRUE(m_output.contains("created on the server: table IDE")) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("created on the server: index IDE_Code")) << m_output.toStdString();

    EXPECT_TRUE(serverSchemaProblems(*m_db).isEmpty());
    ASSERT_TRUE(m_db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"007"}));
    // The second "007" is refused by the unique index on the server itself, with no check in the
    // program involved. "7" is a different text and is accepted.
    EXPECT_FALSE(m_db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"007"}));
    EXPECT_TRUE(m_db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"7"}));

    // An older server table without Taf gains it; rows stay.
    ASSERT_TRUE(m_db->exec("ALTER TABLE \"IDE\" DROP COLUMN \"Taf\""));
    ASSERT_EQ(install(), 0) << m_output.toStdString();
    // Exactly one thing was missing, the dropped column. A higher number would mean that install
    // had made again something that was already there.
    EXPECT_TRUE(m_output.contains("server " + m_server.settings().describe() + ": 1 created"))
        << m_output.toStdString();
    // m_db stayed open while install changed the table through another connection, so the columns
    // it remembers must be dropped before they are asked for again.
    m_db->forgetSchema();
    EXPECT_TRUE(m_db->columns("IDE").contains("Taf"));
    QSqlQuery q(m_db->handle());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"IDE\"") && q.next());
    // The two accepted rows, 007 and 7, are still there after the column was added.
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// A server installed before the count of IDE was kept still works: the list is counted, inside a
// transaction too, without an error. install --server then adds the count, exact, and mends a count
// that went stale behind the program's back.
TEST_F(InstalledServer, AServerWithoutTheKeptCountIsCountedAndGainsIt)
{
    QString error;
    for (const char* code : {"1", "2", "3"})
        ASSERT_TRUE(createExaminee(*m_db, person(code, "سارا"), &error)) << error.toStdString();
    // The triggers go before the function because PostgreSQL refuses to drop a function that a
    // trigger still uses.
    ASSERT_TRUE(m_server.adminExec({"DROP TRIGGER \"IDE_Count_Insert\" ON \"IDE\"",
                                    "DROP TRIGGER \"IDE_Count_Delete\" ON \"IDE\"",
                                    "DROP TRIGGER \"IDE_Count_Truncate\" ON \"IDE\"",
                                    "DROP FUNCTION \"IDE_Count_Change\"()", "DROP TABLE \"IDE_Count\""},
                                   &error))
        << error.toStdString();
    // Gives -1 when the count table cannot be read, which no real count can be mistaken for.
    const auto keptRows = [&] {
        QSqlQuery q(m_db->handle());
        return q.exec("SELECT \"Rows\" FROM \"IDE_Count\"") && q.next() ? q.value(0).toLongLong() : -1;
    };

    // Lacking the stored count is not reported as a problem, so such a server can still be opened
    // and used.
    EXPECT_TRUE(serverSchemaProblems(*m_db).isEmpty());
    ExamineeListing listing(*m_db);
    EXPECT_EQ(listing.count(), 3);
    EXPECT_EQ(listing.lastError(), QString());
    ASSERT_TRUE(createExaminee(*m_db, person("4", "سارا"), &error)) << error.toStdString();
    EXPECT_EQ(listing.count(), 4);
    {
        // In PostgreSQL a failed statement makes the whole transaction refuse everything after it.
        // Counting without the count table must therefore not leave an error behind, and the
        // insert and commit that follow the count prove it.
        Transaction transaction(*m_db);
        EXPECT_EQ(ExamineeListing(*m_db).count(), 4);
        ASSERT_TRUE(m_db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"5"})) << m_db->lastError().toStdString();
        EXPECT_TRUE(transaction.commit()) << m_db->lastError().toStdString();
    }
    EXPECT_EQ(examineeCount(*m_db), 5);

    ASSERT_EQ(install(), 0) << m_output.toStdString();
    for (const char* made : {"table IDE_Count", "function IDE_Count_Change", "trigger IDE_Count_Insert",
                             "trigger IDE_Count_Delete", "trigger IDE_Count_Truncate"})
        EXPECT_TRUE(m_output.contains(QStringLiteral("created on the server: ") + made)) << m_output.toStdString();
    // The new count starts from the rows already present, 1 to 5, and not from 0.
    EXPECT_EQ(keptRows(), 5);
    ASSERT_TRUE(deleteExaminee(*m_db, "1", &error)) << error.toStdString();
    EXPECT_EQ(ExamineeListing(*m_db).count(), 4);
    EXPECT_EQ(keptRows(), 4);

    // Without this trigger the next delete goes unnoticed: 3, 4 and 5 are left, but the stored
    // number stays at 4. Install then has to do two things, put the trigger back and count again,
    // while leaving the existing table in place.
    ASSERT_TRUE(m_server.adminExec({"DROP TRIGGER \"IDE_Count_Delete\" ON \"IDE\""}, &error)) << error.toStdString();
    ASSERT_TRUE(deleteExaminee(*m_db, "2", &error)) << error.toStdString();
    EXPECT_EQ(keptRows(), 4); // stale
    ASSERT_EQ(install(), 0) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("created on the server: trigger IDE_Count_Delete")) << m_output.toStdString();
    EXPECT_FALSE(m_output.contains("table IDE_Count")) << m_output.toStdString();
    EXPECT_EQ(keptRows(), 3);
    EXPECT_EQ(ExamineeListing(*m_db).count(), 3);
}

TEST(InstallServer, AnUninstalledServerIsNamedWithTheCommandThatMendsIt)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QString error;
    // Opened directly, since connecting succeeds even though the database has no tables yet. The
    // first problem must say which server is meant and the last one how to put it right.
    auto db = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    const QStringList problems = serverSchemaProblems(*db);
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.first().contains(server.settings().describe())) << problems.first().toStdString();
    EXPECT_TRUE(problems.last().contains("install --server"));
}

} // namespace

namespace {

// The same examinees scored by velor-cli batch-score on a file and on the server give the same
// final-score rows, whether a row is added, brought up to date or already right; a second run
// changes nothing on either.
TEST(BatchScoringOnBothEngines, GivesTheSameFinalScores)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    // Only clinic gets server settings, so the same calls below open a file for local and the
    // server for clinic.
    ProgramFolder local, clinic;
    QString error, output;
    ASSERT_TRUE(writeServerSettings(clinic.path(), server.settings(), &error)) << error.toStdString();
    ASSERT_EQ(runCli(clinic.path(), {"install", "--server"}, &output), 0) << output.toStdString();
    auto file = openExamineeDatabase(local.path(), &error);
    auto shared = openExamineeDatabase(clinic.path(), &error);
    ASSERT_TRUE(file && shared && shared->isServer()) << error.toStdString();
    const QStringList educations = vocab::educations(), maritals = vocab::maritalStatuses();
    for (int n = 0; n < 150; ++n) {
        // Every ninth code begins with a zero, such as "09" for 9 and "018" for 18, so that
        // scoring also has to treat codes as text.
        Demographics p = person(n % 9 == 0 ? QStringLiteral("0%1").arg(n) : QString::number(n), "نام");
        p.gender = n % 2 ? vocab::kMale : vocab::kFemale;
        p.age = QString::number(18 + n % 50);
        p.education = educations.at(n % educations.size());
        p.marital = maritals.at(n % maritals.size());
        p.inpatient = QString::number(n % 4);
        AnswerSet answers;
        // A fixed formula gives varied answers that are the same on every run. For n = 0 the first
        // item is left empty, as 0 % 17 is 0; for n = 1 it is "2", as 1 % 5 is less than 2 + 1.
        // Odd examinees get "2" for more remainders than even ones, so their scores differ.
        for (int i = 0; i < 175; ++i)
            answers[size_t(i)] = (n * 7 + i * 13) % 17 == 0 ? QString() : ((n + i * i) % 5 < 2 + n % 2 ? "2" : "1");
        for (Database* db : {file.get(), shared.get()}) {
            ASSERT_TRUE(createExaminee(*db, p, &error)) << error.toStdString();
            // Some examinees have no answers yet; some have a later, stray answer row, which
            // scoring leaves to the first.
            if (n % 10 == 5)
                continue;
            ASSERT_TRUE(storeAnswers(*db, p.code, answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();
            // The stray rows contradict the first ones in items 1 and 175, one in each answer
            // table, so a scorer that took the later row would work from other answers.
            if (n % 10 == 3) {
                ASSERT_TRUE(db->exec("INSERT INTO \"Answer\" (\"Code\", \"1\", \"2\") VALUES (?, ?, ?)",
                                     {p.code, answers[0] == "2" ? "1" : "2", "2"}));
                ASSERT_TRUE(db->exec("INSERT INTO \"B2\" (\"Code\", \"175\") VALUES (?, ?)",
                                     {p.code, answers[174] == "2" ? "1" : "2"}));
            }
            // Some examinees were scored before, with other texts.
            if (n % 4 == 0) {
                // Leaves a final-score row with an outdated value, so that batch-score has to
                // update a row here and add one elsewhere.
                ASSERT_TRUE(saveFinalScores(*db, p.code, {{"Code", p.code}, {"x", "1"}}, &error))
                    << error.toStdString();
            }
        }
    }
    // And enough further examinees, added in bulk by the same statements on both engines, that the
    // server's scan reads several full pages ahead while the scores of earlier pages are written.
    const QString series = QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1000 UNION ALL SELECT n + 1 FROM g WHERE "
                                          "n < 5199) ");
    QStringList answerTable, b2Table, answerValues, b2Values;
    for (int i = 1; i <= answers::kItemCount; ++i) {
        // The SQL form of the answer formula above, one expression per item. QString::arg() does
        // not turn %% into %, so the modulo signs are written doubled and put right afterwards.
        // For n = 1000 and item 1, 7013 % 17 is 9 and 1001 % 5 is 1, less than 2, so the answer is
        // '2'.
        const QString value = QStringLiteral("CASE WHEN (n * 7 + %1) %% 17 = 0 THEN NULL WHEN (n + %2) %% 5 < 2 + n "
                                             "%% 2 THEN '2' ELSE '1' END")
                                  .arg(i * 13)
                                  .arg(i * i)
                                  .replace(QStringLiteral("%%"), QStringLiteral("%"));
        (i <= answers::kLastAnswerTableItem ? answerTable : b2Table) << quoteIdentifier(QString::number(i));
        (i <= answers::kLastAnswerTableItem ? answerValues : b2Values) << value;
    }
    for (Database* db : {file.get(), shared.get()}) {
        // The four values fill the question marks in the order of the text: female for even n,
        // male for odd n, as in the loop above, then one marital status and one education for all.
        ASSERT_TRUE(db->exec(series + QStringLiteral("INSERT INTO \"IDE\" (\"Code\", \"FName\", \"LName\", "
                                                     "\"Jens\", \"Sen\", \"Taahol\", \"Tahsil\", \"admition\", "
                                                     "\"Group\") SELECT CAST(n AS TEXT), 'نام', 'کريمي', CASE n %% 2 "
                                                     "WHEN 0 THEN ? ELSE ? END, CAST(18 + n %% 50 AS TEXT), ?, ?, "
                                                     "CAST(n %% 4 AS TEXT), 'A' FROM g")
                                          .replace(QStringLiteral("%%"), QStringLiteral("%")),
                             {vocab::kFemale, vocab::kMale, maritals.at(1), educations.at(3)}))
            << db->lastError().toStdString();
        // Both lists go in through a single arg() call, which does not search the inserted text
        // for further markers. Column names and expressions were added in step, so each item meets
        // its own value.
        ASSERT_TRUE(db->exec(series + QStringLiteral("INSERT INTO \"Answer\" (\"Code\", %1) SELECT CAST(n AS TEXT), "
                                                     "%2 FROM g")
                                          .arg(answerTable.join(u','), answerValues.join(u','))))
            << db->lastError().toStdString();
        ASSERT_TRUE(db->exec(series + QStringLiteral("INSERT INTO \"B2\" (\"Code\", %1) SELECT CAST(n AS TEXT), "
                                                     "%2 FROM g")
                                          .arg(b2Table.join(u','), b2Values.join(u','))))
            << db->lastError().toStdString();
    }
    // The series runs from 1000 to 5199, both included, which is 4200 examinees whose codes cannot
    // meet those of the first 150.
    constexpr int kExaminees = 150 + 4200;

    // Turns the final scores into one line of text per row so that the engines can be compared
    // directly. The row key only sets the order and is not part of the line. A null is written as
    // NULL, so it does not pass for an empty text.
    const auto finalRows = [](Database& db) {
        QStringList columns;
        for (const TableSchema& t : schema::examineeTables()) {
            if (t.name == u"nahaee")
                columns = t.textColumns;
        }
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteIdentifier(c);
        QSqlQuery q(db.handle());
        // The lambda returns a value, and ASSERT_TRUE can be used only where the function returns
        // void, hence EXPECT_TRUE.
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT %1 FROM \"nahaee\" ORDER BY %2").arg(quoted.join(u','), db.rowKey())));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    };
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(runCli(local.path(), {"batch-score"}, &output), 0) << output.toStdString();
        // Copied because the next run writes to the same string.
        const QString localOutput = output;
        ASSERT_EQ(runCli(clinic.path(), {"batch-score"}, &output), 0) << output.toStdString();
        EXPECT_EQ(output, localOutput);
        const QStringList rows = finalRows(*file);
        // Exactly 4350 rows on both passes: examinees without answers get a row too, those scored
        // before keep their single row, and the second run adds none.
        ASSERT_EQ(rows.size(), kExaminees);
        EXPECT_EQ(finalRows(*shared), rows) << run;
    }
}

} // namespace
