#include "scoring/profile_step.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "support/program_folder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

// What a clinic's tables can hold in a detail field: the scan must read each exactly as a single
// read does, and hand over the UTF-8 that a single write would store.
TEST(ExamineeScan, ReadsEveryStoredFormAsASingleReadDoes)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    const struct {
        const char* what;
        const char* sql; // the stored FName
    } forms[] = {
        {"null", "NULL"},
        {"empty", "''"},
        {"ascii", "'Sara 2'"},
        {"persian", "'مريم'"},
        {"outside the basic plane", "'x😀y'"},
        {"a number", "34"},
        {"a real", "34.5"},
        {"malformed UTF-8", "CAST(X'41C328E2828241' AS TEXT)"},
        {"overlong form", "CAST(X'41E080AF' AS TEXT)"},
        {"surrogate", "CAST(X'EDA080' AS TEXT)"},
        {"noncharacter", "CAST(X'EFBFBE' AS TEXT)"},
        {"a blob", "X'E282AC00FF'"},
    };
    int code = 1;
    for (const auto& f : forms) {
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO IDE (Code, FName, Jens, Sen) VALUES ('%1', %2, 'زن', '3')")
                                 .arg(code++)
                                 .arg(QString::fromUtf8(f.sql))))
            << f.what;
    }
    ASSERT_TRUE(db->exec("INSERT INTO Answer (Code, \"1\", \"2\", \"3\") VALUES ('1', '2', ' 1', NULL)"));

    ExamineeScan scan(*db);
    Demographics person;
    std::array<QString, 175> answers;
    int read = 0;
    while (scan.next(person, answers)) {
        SCOPED_TRACE(forms[read].what);
        const std::optional<ExamineeRecord> single = loadExaminee(*db, person.code);
        ASSERT_TRUE(single);
        EXPECT_EQ(person.firstName, single->person.firstName);
        EXPECT_EQ(person.firstName.isNull(), single->person.firstName.isNull());
        EXPECT_EQ(person.gender, single->person.gender);
        EXPECT_EQ(answers, single->answers);
        EXPECT_EQ(scan.utf8(&Demographics::firstName), single->person.firstName.toUtf8());
        EXPECT_EQ(scan.utf8(&Demographics::gender), QStringLiteral("زن").toUtf8());
        ++read;
    }
    EXPECT_TRUE(scan.error().isEmpty());
    EXPECT_EQ(read, int(std::size(forms)));
}

// Rows are found through the code; a row that already holds the same texts is not written again.
TEST(FinalScoreWriter, WritesOnlyWhatChanged)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(db->exec("CREATE TABLE writes (kind TEXT, code TEXT)"));
    ASSERT_TRUE(db->exec("CREATE TRIGGER counted_update AFTER UPDATE ON nahaee "
                         "BEGIN INSERT INTO writes VALUES ('update', NEW.Code); END"));
    ASSERT_TRUE(db->exec("CREATE TRIGGER counted_insert AFTER INSERT ON nahaee "
                         "BEGIN INSERT INTO writes VALUES ('insert', NEW.Code); END"));
    const QStringList columns = {"Code", "Group", "x", "Y"};
    ASSERT_TRUE(db->exec("INSERT INTO nahaee (Code, \"Group\", x, Y) VALUES "
                         "('same', 'A', '75', ''), ('other', 'A', '75', '60'), ('blank', 'A', '75', NULL), "
                         "('twice', 'A', '1', '1'), ('twice', 'B', '2', '2'), ('prefix', 'A', '100', '60')"));
    const auto writes = [&] {
        QStringList list;
        QSqlQuery q(db->handle());
        q.exec("SELECT kind || ' ' || code FROM writes ORDER BY rowid");
        while (q.next())
            list << q.value(0).toString();
        db->exec("DELETE FROM writes");
        return list;
    };

    const struct {
        QStringList values;
        QStringList expectedWrites;
    } cases[] = {
        {{"same", "A", "75", ""}, {}},
        {{"other", "A", "75", "61"}, {"update other"}},
        {{"blank", "A", "75", ""}, {"update blank"}}, // an empty text is not a missing one
        {{"new", "A", "75", "60"}, {"insert new"}},
        {{"new", "A", "75", "60"}, {}}, // the row just added is found again
        {{"twice", "A", "1", "1"}, {}}, // the first row of a code is the one compared
        {{"twice", "B", "2", "2"}, {"update twice"}},
        {{"prefix", "A", "10", "60"}, {"update prefix"}}, // the start of the stored text is not the same text
    };
    writes(); // the rows laid out above
    FinalScoreWriter writer(*db, columns);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(',').toStdString());
        QString error;
        ASSERT_TRUE(writer.save(c.values[0], c.values, &error)) << error.toStdString();
        EXPECT_EQ(writes().join(" | ").toStdString(), c.expectedWrites.join(" | ").toStdString());
    }
    QSqlQuery q(db->handle());
    ASSERT_TRUE(q.exec("SELECT Code, \"Group\", x, Y, typeof(Y) FROM nahaee ORDER BY rowid"));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString()}
                    .join(',');
    EXPECT_EQ(rows, QStringList({"same,A,75,,text", "other,A,75,61,text", "blank,A,75,,text", "twice,B,2,2,text",
                                 "twice,B,2,2,text", "prefix,A,10,60,text", "new,A,75,60,text"}));
}

// The stored row a scan brings along must lead to exactly the writes the writer's own lookup makes:
// a code seen twice finds the row its first examinee added, unchanged rows stay, and codes that are
// not plain text are looked up as before.
TEST(FinalScoreWriter, TheScansStoredRowWritesAsTheLookupDoes)
{
    const QStringList columns = {"Code", "Fname", "x"};
    const auto run = [&](bool throughScan) {
        ProgramFolder folder;
        auto db = folder.open(DbFile::Main);
        EXPECT_TRUE(db->exec("CREATE TABLE writes (kind TEXT, code TEXT)"));
        EXPECT_TRUE(db->exec("CREATE TRIGGER counted_update AFTER UPDATE ON nahaee "
                             "BEGIN INSERT INTO writes VALUES ('update', quote(NEW.Code)); END"));
        EXPECT_TRUE(db->exec("CREATE TRIGGER counted_insert AFTER INSERT ON nahaee "
                             "BEGIN INSERT INTO writes VALUES ('insert', quote(NEW.Code)); END"));
        EXPECT_TRUE(db->exec("INSERT INTO IDE (Code, FName) VALUES ('same', 'a'), ('changed', 'b'), ('new', 'c'), "
                             "('new', 'd'), (34, 'e'), ('34', 'f'), (X'3737', 'g'), ('77', 'h'), "
                             "(CAST(X'41C328' AS TEXT), 'i'), (NULL, 'j'), ('twice', 'k')"));
        EXPECT_TRUE(db->exec("INSERT INTO nahaee (Code, Fname, x) VALUES ('same', 'a', 'x-a'), "
                             "('changed', 'b', 'old'), (X'3737', 'blob', ''), ('twice', 'k', 'x-k'), "
                             "('twice', 'other', '')"));
        EXPECT_TRUE(db->exec("DELETE FROM writes"));
        ExamineeScan scan(*db, throughScan ? columns : QStringList());
        FinalScoreWriter writer(*db, columns);
        Demographics person;
        AnswerSet answers;
        Utf8Row row;
        while (scan.next(person, answers)) {
            row.clear();
            row.append(scan.utf8(&Demographics::code));
            row.append(scan.utf8(&Demographics::firstName));
            row.append(QByteArray("x-") + scan.utf8(&Demographics::firstName).toByteArray());
            QString error;
            EXPECT_TRUE(throughScan ? writer.save(row, &scan, &error) : writer.save(row, &error))
                << error.toStdString();
        }
        EXPECT_TRUE(scan.error().isEmpty()) << scan.error().toStdString();
        QStringList result;
        QSqlQuery q(db->handle());
        EXPECT_TRUE(q.exec("SELECT kind || ' ' || code FROM writes ORDER BY rowid"));
        while (q.next())
            result << q.value(0).toString();
        EXPECT_TRUE(q.exec("SELECT quote(Code) || ' ' || quote(Fname) || ' ' || quote(x) FROM nahaee ORDER BY rowid"));
        while (q.next())
            result << q.value(0).toString();
        return result;
    };
    const QStringList lookedUp = run(false);
    EXPECT_TRUE(lookedUp.contains("update 'changed'"));
    EXPECT_FALSE(lookedUp.contains("update 'same'"));
    EXPECT_EQ(lookedUp.count("insert 'new'"), 1); // the second examinee of the code finds the row just added
    EXPECT_EQ(run(true), lookedUp);
}

} // namespace
