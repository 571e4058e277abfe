/*
 * Checks the storage functions against real program databases. Apart from the plain flag-text
 * test, each test opens its databases through a ProgramFolder of its own and counts on finding
 * them as installed. The usual path is to write through a store function, then read back through
 * its counterpart and, where the column matters, through TableView or plain SQL. Refused writes
 * are tested as well: they must return false and leave a text in the error string.
 */
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/settings_store.h"
#include "support/program_folder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

Demographics withCode(const QString& code)
{
    Demographics p;
    p.code = code;
    return p;
}

// A query that fails or yields no row gives -1, which no COUNT can return, so a broken query
// cannot pass for an empty table.
qint64 countOf(Database& db, const QString& sql)
{
    QSqlQuery q(db.handle());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

TEST(Transaction, RollsBackUnlessCommitted)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    const auto addRow = [&] { return db->insertRow("IDE", {"Code"}, {"5"}); };
    {
        Transaction transaction(*db);
        ASSERT_TRUE(transaction.isOpen());
        ASSERT_TRUE(addRow());
        // Left without a commit, as on an early return.
    }
    // The guard has left its scope by now, so a count of 0 shows that its destructor undid the
    // insert.
    EXPECT_EQ(countOf(*db, "SELECT COUNT(*) FROM IDE"), 0);
    {
        Transaction transaction(*db);
        ASSERT_TRUE(addRow());
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.commit()); // nothing left to commit
    }
    EXPECT_EQ(countOf(*db, "SELECT COUNT(*) FROM IDE"), 1);

    // One open at a time on a connection: a second guard reports that it could not begin, and
    // leaves the first one's work alone.
    Transaction outer(*db);
    ASSERT_TRUE(addRow());
    {
        Transaction inner(*db);
        EXPECT_FALSE(inner.isOpen());
        EXPECT_FALSE(inner.commit());
    }
    // The inner guard is already destroyed here. Had its destructor rolled back, the outer row
    // would be lost and the count below would stay at 1 instead of reaching 2.
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(countOf(*db, "SELECT COUNT(*) FROM IDE"), 2);
}

TEST(ExamineeStore, DetailsGoIntoTheirIdeColumnsAndBack)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    // The values are positional and follow the member order of Demographics, so a member added or
    // moved there shifts what is stored here.
    Demographics p{"007",
                   "رضا",
                   "احمدي",
                   "40",
                   "1403/01/05",
                   "09:30:00",
                   "B",
                   vocab::maritalStatuses().at(1),
                   vocab::kMale,
                   vocab::educations().at(5),
                   vocab::inpatientStatuses().at(2)};
    QString error;
    ASSERT_TRUE(createExaminee(*db, p, &error)) << error.toStdString();
    // Reads the raw columns by name, because a store that swapped two columns in both writing and
    // reading would still pass the round trip further down.
    TableView ide(*db, "IDE");
    ide.filter("Code", "007");
    ASSERT_TRUE(ide.hasRow());
    EXPECT_EQ(ide.text("Jens"), vocab::kMale);
    EXPECT_EQ(ide.text("Sen"), "40");
    EXPECT_EQ(ide.text("Taahol"), vocab::maritalStatuses().at(1));
    EXPECT_EQ(ide.text("Tahsil"), vocab::educations().at(5));
    EXPECT_EQ(ide.text("admition"), vocab::inpatientStatuses().at(2));
    EXPECT_EQ(ide.text("Group"), "B");
    EXPECT_EQ(ide.text("Time"), "09:30:00");

    const std::optional<ExamineeRecord> read = loadExaminee(*db, "007");
    ASSERT_TRUE(read);
    // Each entry of ideFields() pairs a column with a pointer to the Demographics member, so a
    // field newly added to that list is compared here without further change.
    for (const IdeField& f : ideFields())
        EXPECT_EQ(read->person.*f.member, p.*f.member) << f.column.toStdString();
    // Codes are compared as text: 007 and 7 are different examinees.
    EXPECT_FALSE(loadExaminee(*db, "7"));

    // Corrected details go back; the code and the group stay as registered.
    Demographics corrected = p;
    corrected.age = "41";
    corrected.group = "G";
    corrected.education = vocab::educations().at(6);
    ASSERT_TRUE(saveDemographics(*db, corrected, &error)) << error.toStdString();
    const std::optional<ExamineeRecord> again = loadExaminee(*db, "007");
    EXPECT_EQ(again->person.age, "41");
    EXPECT_EQ(again->person.education, vocab::educations().at(6));
    EXPECT_EQ(again->person.group, "B");
    // No row carries this code, so the save must report failure instead of passing quietly as an
    // update of zero rows.
    corrected.code = "7";
    EXPECT_FALSE(saveDemographics(*db, corrected, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ExamineeStore, CountsAndTheCodeAddedLast)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    EXPECT_EQ(examineeCount(*db), 0);
    EXPECT_FALSE(hasAnswerRows(*db));
    EXPECT_FALSE(lastAddedCode(*db));
    // Added in descending order so that the last code differs from the highest: an answer taken
    // from the maximum would be 9, not 3.
    for (const char* code : {"9", "3"})
        ASSERT_TRUE(createExaminee(*db, withCode(code)));
    EXPECT_EQ(examineeCount(*db), 2);
    EXPECT_TRUE(hasAnswerRows(*db));
    EXPECT_EQ(lastAddedCode(*db), "3");
    EXPECT_TRUE(examineeExists(*db, "9"));
    EXPECT_FALSE(examineeExists(*db, "09"));
}

TEST(ExamineeStore, SavedInterpretationIsKeptWithTheExaminee)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(createExaminee(*db, withCode("12")));
    // Equal to 12 as a number but not as text. The checks on 012 below catch a lookup or an update
    // that also reaches the other examinee.
    ASSERT_TRUE(createExaminee(*db, withCode("012")));
    // An examinee without an interpretation gives an empty text, not an empty optional; the empty
    // optional is kept for a failed read.
    EXPECT_EQ(savedInterpretation(*db, "12"), "");
    EXPECT_FALSE(hasFinalScores(*db, "12"));
    ASSERT_TRUE(db->exec("INSERT INTO nahaee (Code) VALUES ('12')"));
    EXPECT_TRUE(hasFinalScores(*db, "12"));
    EXPECT_FALSE(hasFinalScores(*db, "012"));
    const QString text = QStringLiteral("تفسير\r\nسطر دوم");
    QString error;
    ASSERT_TRUE(saveInterpretation(*db, "12", text, &error)) << error.toStdString();
    EXPECT_EQ(savedInterpretation(*db, "12"), text);
    EXPECT_EQ(savedInterpretation(*db, "012"), "");
    EXPECT_FALSE(saveInterpretation(*db, "13", text, &error)); // no such examinee
    EXPECT_FALSE(error.isEmpty());
    // A database without the Taf column cannot be read: not the same as no interpretation.
    ProgramFolder old;
    auto oldDb = old.open(DbFile::Main);
    ASSERT_TRUE(oldDb->exec("ALTER TABLE IDE DROP COLUMN Taf"));
    EXPECT_FALSE(savedInterpretation(*oldDb, "12"));
}

TEST(SettingsStore, ClinicDetailsAndShowLogoFlagRoundTrip)
{
    ProgramFolder folder;
    auto settings = folder.open(DbFile::Settings);
    auto norms = folder.open(DbFile::Norms);
    ClinicDetails stored = readClinicDetails(*settings);
    EXPECT_EQ(stored.codeWord, QStringLiteral("کد آزمودني")); // as installed
    EXPECT_EQ(stored.name, "");

    ClinicDetails details{"کلينيک", "تهران", "a@b.c", "@t", "@i", "w.ir", "@x", "021", "پرونده"};
    QString error;
    ASSERT_TRUE(saveClinicDetails(*settings, details, &error)) << error.toStdString();
    TableView theme(*settings, "Theme");
    EXPECT_EQ(theme.count(), 1); // the one row is updated
    EXPECT_EQ(theme.text("Adress"), "تهران");
    EXPECT_EQ(theme.text("T6"), "021");
    EXPECT_EQ(theme.text("T7"), QStringLiteral("پرونده"));
    stored = readClinicDetails(*settings);
    EXPECT_EQ(stored.contacts(), QStringList({"a@b.c", "@t", "@i", "w.ir", "@x", "021"}));

    // A settings file that lost its row gets one back.
    ASSERT_TRUE(settings->exec("DELETE FROM Theme"));
    ASSERT_TRUE(saveClinicDetails(*settings, details));
    EXPECT_EQ(readClinicDetails(*settings).name, QStringLiteral("کلينيک"));

    // The main database's Theme holds the name and address only.
    auto main = folder.open(DbFile::Main);
    ASSERT_TRUE(main->exec("UPDATE Theme SET Name = 'n', Adress = 'a'"));
    const ClinicDetails heading = readClinicDetails(*main);
    EXPECT_EQ(heading.name, "n");
    EXPECT_EQ(heading.address, "a");
    EXPECT_EQ(heading.codeWord, "");

    EXPECT_TRUE(readShowLogo(*norms)); // installed set
    ASSERT_TRUE(saveShowLogo(*norms, false));
    EXPECT_FALSE(readShowLogo(*norms));
    EXPECT_EQ(TableView(*norms, "Test").text("Ch2"), "0");
    // Without a row the flag reads as false, although the installed value is true, and the next
    // save has to create the row.
    ASSERT_TRUE(norms->exec("DELETE FROM Test"));
    EXPECT_FALSE(readShowLogo(*norms));
    ASSERT_TRUE(saveShowLogo(*norms, true));
    EXPECT_TRUE(readShowLogo(*norms));
}

TEST(SettingsStore, ShowLogoFlagReadsTheStoredText)
{
    for (const char* set : {"1", "-1", "True", "true"})
        EXPECT_TRUE(flagIsSet(set)) << set;
    for (const char* unset : {"0", "", "False", "no"})
        EXPECT_FALSE(flagIsSet(unset)) << unset;
}

TEST(ContentStore, ItemTextsParagraphsAndNorms)
{
    ProgramFolder folder;
    auto main = folder.open(DbFile::Main);
    ASSERT_TRUE(itemText(*main, 1));
    EXPECT_FALSE(itemText(*main, 1)->isEmpty());
    // The items are numbered 1 to 175, so 176 is the first number without a text.
    EXPECT_FALSE(itemText(*main, 176));
    QString error;
    ASSERT_TRUE(saveItemText(*main, 5, QStringLiteral("متن تازه"), &error)) << error.toStdString();
    EXPECT_EQ(itemText(*main, 5), QStringLiteral("متن تازه"));
    EXPECT_FALSE(saveItemText(*main, 176, "x", &error)); // no row is added for an unknown item
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(countOf(*main, "SELECT COUNT(*) FROM QUS"), 175);

    auto library = folder.open(DbFile::Library);
    ASSERT_TRUE(paragraph(*library, "2A"));
    EXPECT_FALSE(paragraph(*library, "2A")->isEmpty());
    // Taken as one literal code this matches nothing; pasted into the SQL text, the OR would match
    // every row and a paragraph would come back.
    EXPECT_FALSE(paragraph(*library, "2a' OR '1'='1"));

    auto norms = folder.open(DbFile::Norms);
    QList<NormTableRow> rows;
    ASSERT_TRUE(readNormTable(*norms, "BRMail", &rows, &error)) << error.toStdString();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().code, "0");
    ASSERT_TRUE(norms->exec("DROP TABLE BRFemail"));
    EXPECT_FALSE(readNormTable(*norms, "BRFemail", &rows, &error));
    // The message must name the table, since one reader serves several norm tables.
    EXPECT_TRUE(error.contains("BRFemail"));
}

} // namespace
