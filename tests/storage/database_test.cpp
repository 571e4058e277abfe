/*
 * Exercises the table view, the Taf column upgrade, the item text repair and the installation
 * check against real database files in temporary folders. A typical test prepares its file through
 * TableView or raw SQL, runs one operation, then reads the result back through a new or newly
 * filtered view, so that it sees stored rows and not pending edits. Tests share no state, since
 * each makes its own folder. Where the file itself is examined or reopened, an inner scope closes
 * the earlier connection first.
 */
#include "storage/database.h"
#include "storage/installation.h"
#include "storage/repairs.h"
#include "support/program_folder.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

// A failed ASSERT_TRUE returns from this helper only; the calling test runs on without the row.
void addExaminee(Database& db, const QString& code, const QString& group = "A")
{
    TableView ide(db, "IDE");
    ide.addNew();
    ide.setValue("Code", code);
    ide.setValue("FName", QStringLiteral("مريم"));
    ide.setValue("Group", group);
    ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
}

TEST(TableView, CodesCompareAsExactText)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    addExaminee(*db, "007");
    TableView ide(*db, "IDE");
    // "7" and "007" are equal as numbers, so finding no row here shows that the comparison is made
    // on text.
    ide.filter("code", "7");
    EXPECT_FALSE(ide.hasRow());
    EXPECT_EQ(ide.count(), 0);
    ide.filter("CODE", "007");
    ASSERT_TRUE(ide.hasRow());
    EXPECT_EQ(ide.text("Code"), "007");
    // A value that would change the statement if pasted into it is only ever a value.
    EXPECT_TRUE(ide.filter("Code", "007' OR '1'='1"));
    EXPECT_FALSE(ide.hasRow());
}

TEST(TableView, AddCommitFilterCountAndDelete)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    for (const char* code : {"5", "6", "7"})
        addExaminee(*db, code, "C");
    TableView ide(*db, "IDE");
    EXPECT_EQ(ide.count(), 3);
    ASSERT_TRUE(ide.moveLast());
    EXPECT_EQ(ide.text("Code"), "7");
    ide.filter("Group", "C");
    EXPECT_EQ(ide.count(), 3);
    QStringList seen;
    // Starting from hasRow() keeps the loop from reading a row when the filter matches none;
    // moveNext() ends it after the last.
    for (bool ok = ide.hasRow(); ok; ok = ide.moveNext())
        seen << ide.text("Code");
    EXPECT_EQ(seen, QStringList({"5", "6", "7"}));

    // A row that is added and not committed is dropped by a re-read.
    ide.addNew();
    ide.setValue("Code", "8");
    ide.reread();
    EXPECT_EQ(ide.count(), 3);
    EXPECT_EQ(ide.text("Code"), "5");

    ide.filter("Code", "6");
    ASSERT_TRUE(ide.remove());
    // reread() also lifts the filter: with Code = "6" still in force the count after the delete
    // would be 0, not the 2 rows that remain.
    ide.reread();
    EXPECT_EQ(ide.count(), 2);
    EXPECT_FALSE(ide.setValue("NoSuchField", "x"));
}

TEST(TableView, ItemFieldsAreNamedByNumberAndEmptyMeansUnanswered)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    TableView answers(*db, "Answer");
    answers.addNew();
    answers.setValue("Code", "12");
    answers.setValue("37", "2");
    // text() gives "" for both an empty text and NULL, so only value().isNull() can tell this item
    // from one never written.
    answers.setValue("38", "");
    ASSERT_TRUE(answers.commit());

    TableView again(*db, "Answer");
    again.filter("Code", "12");
    EXPECT_EQ(again.text("37"), "2");
    EXPECT_EQ(again.text("1"), ""); // never written: NULL
    EXPECT_TRUE(again.value("1").isNull());
    EXPECT_EQ(again.text("38"), ""); // written as the empty text
    EXPECT_FALSE(again.value("38").isNull());

    // "1" names the column, not the constant: the stored text comes back.
    QSqlQuery query(db->handle());
    ASSERT_TRUE(query.exec("SELECT \"37\" FROM Answer"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "2");
}

TEST(TableView, ItemTextsAreSelectedByTheirNumberAsText)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    TableView items(*db, "QUS");
    items.filter("id", "77");
    ASSERT_TRUE(items.hasRow());
    EXPECT_EQ(items.text("MATN"), InventoryContent::builtIn().itemText(77));
}

// An IDE table as older installations have it: no Taf column.
void makeDatabaseWithoutTaf(const QString& path)
{
    // The connection ends with this function, so the test opens the finished file anew.
    QString error;
    auto db = Database::create(path, &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_TRUE(db->exec("CREATE TABLE IDE (ID INTEGER PRIMARY KEY, Code TEXT, FName TEXT)"));
    ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName) VALUES ('1', 'a'), ('002', 'b')"));
}

TEST(Repairs, TafColumnIsAddedOnceAndKeepsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DBVELOR.mdb");
    makeDatabaseWithoutTaf(path);
    {
        QString error;
        auto db = Database::open(path, &error);
        ASSERT_TRUE(db);
        EXPECT_TRUE(upgradeTafColumn(*db));
        TableView ide(*db, "IDE");
        EXPECT_EQ(ide.count(), 2);
        ide.filter("Code", "002");
        ASSERT_TRUE(ide.setValue("Taf", QStringLiteral("تفسير")));
        ASSERT_TRUE(ide.commit());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept because the second upgrade must report success without writing to the
    // file at all; comparing columns alone would miss a needless rewrite.
    const QByteArray before = file.readAll();
    file.close();
    {
        QString error;
        auto db = Database::open(path, &error);
        EXPECT_TRUE(upgradeTafColumn(*db));
        EXPECT_EQ(db->columns("IDE"), QStringList({"ID", "Code", "FName", "Taf"}));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(Repairs, SwappedItemTextsArePutBack)
{
    ProgramFolder folder;
    const QString t77 = InventoryContent::builtIn().itemText(77);
    const QString t78 = InventoryContent::builtIn().itemText(78);
    ASSERT_NE(t77, t78);
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(db->exec("UPDATE QUS SET MATN = ? WHERE ID = 77", {t78}));
    ASSERT_TRUE(db->exec("UPDATE QUS SET MATN = ? WHERE ID = 78", {t77}));

    // A new view for each call makes the lambda read what the database holds now, not a row
    // fetched before the repair.
    const auto textOf = [&](const char* item) {
        TableView items(*db, "QUS");
        items.filter("ID", item);
        return items.text("MATN");
    };
    // The second pass starts from texts already in place. A repair that swapped without looking
    // would put them wrong again.
    for (int run = 0; run < 2; ++run) {
        repairItemOrder(*db, t77, t78);
        EXPECT_EQ(textOf("77"), t77) << "run " << run;
        EXPECT_EQ(textOf("78"), t78) << "run " << run;
    }
    // An edited text (neither right text) is left as the user wrote it.
    ASSERT_TRUE(db->exec("UPDATE QUS SET MATN = 'edited' WHERE ID = 77"));
    repairItemOrder(*db, t77, t78);
    EXPECT_EQ(textOf("77"), "edited");
}

TEST(Installation, ProblemsNameTheFile)
{
    ProgramFolder folder;
    EXPECT_TRUE(installationProblems(folder.path()).isEmpty());

    // Four different faults are set up before one check, so the check has to go on past the first
    // problem and report them all.
    QFile::remove(folder.file(DbFile::Norms));
    {
        QFile garbage(folder.file(DbFile::Library));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file exists and has a size but lacks the SQLite header, so testing for existence
        // alone would not notice it.
        garbage.write(QByteArray(4096, 'x'));
    }
    {
        auto db = folder.open(DbFile::Staging);
        ASSERT_TRUE(db->exec("DROP TABLE B2"));
    }
    QFile::remove(folder.file("skin/skin.txt"));

    const QString problems = installationProblems(folder.path()).join(u'\n');
    EXPECT_TRUE(problems.contains("dasm.skn")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("Them.skn")) << problems.toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("جدول B2"))) << problems.toStdString();
    EXPECT_TRUE(problems.contains("skin.txt")) << problems.toStdString();
    // Checking never creates the missing database.
    EXPECT_FALSE(QFile::exists(folder.file(DbFile::Norms)));
}

} // namespace
