/*
 * Checks that loading a chosen answer file either replaces the staging database with an exact copy
 * or refuses the file and leaves the staged bytes as they were. The tests write an input into a
 * temporary folder, pass its path to loadAnswerFile with the reader function, then look at the
 * result and at what the program folder holds. Staged answers are read back through
 * readStagingAnswers. The two tests that compare staging bytes after a refusal load a good file
 * first, so that there is earlier content to lose.
 */
#include "capture/answer_file.h"
#include "reader/answer_file_reader.h"
#include "support/capture_fixtures.h"
#include "support/irregular_files.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velor;
using namespace velor::capture;
using namespace velor::testing;

namespace {

using Row = AnswerFileRow;

class AnswerFileTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString staging() const { return m_folder.file(DbFile::Staging); }

    // Tables named in skipTables are left out of the file, which leaves their names free for a
    // test to reuse. Returns the path written.
    QString answerFile(const QString& name, const QList<Row>& rows, const QStringList& skipTables = {})
    {
        return writeAnswerFile(file(name), rows, skipTables);
    }

    // The hidden filter is needed because names starting with a dot are skipped by default on
    // Unix. The second pattern also matches Logo.skn-journal, so a journal that outlives a load
    // counts as a leftover, while Logo.skn itself does not match.
    QStringList leftovers() const
    {
        return QDir(m_folder.path()).entryList({".Logo.skn-*", "Logo.skn-*"}, QDir::Files | QDir::Hidden);
    }

    ProgramFolder m_folder;
    QTemporaryDir m_dir;
};

TEST_F(AnswerFileTest, LoadsAnAnswerFileAndReadsOnlyItsFirstRows)
{
    const Row first = {{1, "2"}, {2, "1"}, {100, "2"}, {101, "1"}, {175, "2"}};
    // Disagrees with the first row on items 1 and 101 and answers items 3 and 150, which the first
    // row leaves empty. Merging the rows or reading the last one would therefore show: item 3
    // would come back as "2" instead of empty.
    const Row second = {{1, "1"}, {3, "2"}, {101, "2"}, {150, "1"}};
    const QString chosen = answerFile("examinee.VELOR", {first, second});
    const QByteArray chosenBytes = readBytes(chosen);
    // A stale journal beside the staging file must not be played back into the new one.
    ASSERT_TRUE(writeBytes(staging() + "-journal", junk(512)));

    const AnswerFileLoad load = loadAnswerFile(m_folder.path(), chosen, reader::readAnswerFile);
    ASSERT_TRUE(load.ok) << load.reason.toStdString();
    const Message m = load.message();
    EXPECT_EQ(m.caption, "انتخاب فايل");
    EXPECT_EQ(m.text, "فايل با موفقيت بارگذاري شد");
    EXPECT_EQ(m.icon, MessageIcon::Information);

    EXPECT_EQ(readBytes(staging()), chosenBytes);
    EXPECT_EQ(readBytes(chosen), chosenBytes); // the chosen file is only read
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    AnswerSet read;
    QString error;
    ASSERT_TRUE(readStagingAnswers(m_folder.path(), &read, &error)) << error.toStdString();
    // Goes over every item, not just those in the row: value() gives an empty string for an item
    // the row lacks, so a stray answer is caught too.
    for (int item = 1; item <= 175; ++item)
        EXPECT_EQ(read[size_t(item - 1)], first.value(item)) << item;
}

TEST_F(AnswerFileTest, EmptyTablesReadAsUnanswered)
{
    ASSERT_TRUE(loadAnswerFile(m_folder.path(), answerFile("empty.VELOR", {}), reader::readAnswerFile).ok);
    AnswerSet read;
    // Filled beforehand so that a read which leaves a slot untouched fails the loop below.
    read.fill("x");
    QString error;
    ASSERT_TRUE(readStagingAnswers(m_folder.path(), &read, &error)) << error.toStdString();
    for (const QString& a : read)
        EXPECT_EQ(a, "");
}

// Anything that is not an answer file is refused, and Logo.skn keeps every byte.
TEST_F(AnswerFileTest, RefusesOtherFilesAndKeepsTheStagingFile)
{
    ASSERT_TRUE(loadAnswerFile(m_folder.path(), answerFile("previous.VELOR", {{{7, "2"}}}), reader::readAnswerFile).ok);
    const QByteArray before = readBytes(staging());
    ASSERT_FALSE(before.isEmpty());

    const QString valid = answerFile("valid.VELOR", {{{1, "2"}}});
    const QByteArray validBytes = readBytes(valid);
    ASSERT_TRUE(writeBytes(file("random.VELOR"), junk(8192)));
    ASSERT_TRUE(writeBytes(file("text.VELOR"), "Answer,B2\n1,2\n"));
    ASSERT_TRUE(writeBytes(file("empty.VELOR"), QByteArray()));
    ASSERT_TRUE(writeBytes(file("truncated.VELOR"), validBytes.left(validBytes.size() / 2)));
    QByteArray damaged = validBytes;
    ASSERT_GE(damaged.size(), 3 * 4096);
    // Bytes 4096 to 8191 go, while the first page with the database header stays, so the file
    // still begins like a database.
    for (qsizetype i = 4096; i < 2 * 4096; ++i)
        damaged[i] = char(0xFF); // the second page of the database overwritten
    ASSERT_TRUE(writeBytes(file("damaged.VELOR"), damaged));
    answerFile("no-b2.VELOR", {{{1, "2"}}}, {"B2"});
    answerFile("no-answer.VELOR", {{{1, "2"}}}, {"Answer"});
    {
        // The block ends the connection before the file is loaded further down. Only column 150 is
        // missing, so finding a table named B2 is not enough to accept the file.
        const QString path = answerFile("short-b2.VELOR", {{{1, "2"}}});
        QString error;
        auto db = Database::open(path, &error);
        ASSERT_TRUE(db->exec("ALTER TABLE B2 DROP COLUMN \"150\"")) << db->lastError().toStdString();
    }
    {
        // B2 is skipped when the file is written because a view cannot take the name of an
        // existing table. The view offers columns 101 to 175, each an empty string, so those names
        // alone would not tell it from the table.
        const QString path = answerFile("view.VELOR", {{{1, "2"}}}, {"B2"});
        QString error;
        auto db = Database::open(path, &error);
        QStringList columns;
        for (int item = 101; item <= 175; ++item)
            columns << QStringLiteral("'' AS \"%1\"").arg(item);
        ASSERT_TRUE(db->exec("CREATE VIEW B2 AS SELECT " + columns.join(',')));
    }

    for (const char* name : {"random.VELOR", "text.VELOR", "empty.VELOR", "truncated.VELOR", "damaged.VELOR",
                             "no-b2.VELOR", "no-answer.VELOR", "short-b2.VELOR", "view.VELOR", "missing.VELOR"}) {
        const AnswerFileLoad load =
            loadAnswerFile(m_folder.path(), file(QString::fromLatin1(name)), reader::readAnswerFile);
        EXPECT_FALSE(load.ok) << name;
        EXPECT_FALSE(load.reason.isEmpty()) << name;
        const Message m = load.message();
        EXPECT_EQ(m.caption, "انتخاب فايل");
        EXPECT_TRUE(m.text.startsWith("در بارگذاري فايل خطايي رخ داده است\n")) << m.text.toStdString();
        EXPECT_EQ(m.icon, MessageIcon::Warning);
        EXPECT_EQ(readBytes(staging()), before) << name;
        EXPECT_TRUE(leftovers().isEmpty()) << name << ": " << leftovers().join(' ').toStdString();
    }
    EXPECT_EQ(loadAnswerFile(m_folder.path(), QString(), reader::readAnswerFile).ok,
              false); // no file chosen: nothing to load

    AnswerSet read;
    QString error;
    ASSERT_TRUE(readStagingAnswers(m_folder.path(), &read, &error));
    EXPECT_EQ(read[6], "2");
}

// A cell that is not a stored answer ("2", "1" or empty) would be stored as it is and then scored
// as answered without a key: the whole file is refused, naming the item, and Logo.skn is kept.
TEST_F(AnswerFileTest, RefusesACellThatIsNoStoredAnswerNamingTheItem)
{
    ASSERT_TRUE(loadAnswerFile(m_folder.path(), answerFile("previous.VELOR", {{{7, "2"}}}), reader::readAnswerFile).ok);
    const QByteArray before = readBytes(staging());
    struct Case {
        const char* what;
        int item;
        QString sql; // sets the item's cell of the first row
    };
    // x'32' is a blob holding the single byte of the digit 2, so comparing bytes alone would
    // accept it; the cell's storage type has to count. In x'c3283f' the byte c3 calls for a
    // continuation byte and 28 is not one.
    const QList<Case> cases = {
        {"13.5 MB of text", 1, "printf('%.*c', 13500000, 'x')"},
        {"right-to-left override with markup", 57, "char(0x202E) || '<b>2</b>'"},
        {"blob with NUL bytes", 101, "x'320032'"},
        {"blob that spells an answer", 102, "x'32'"},
        {"invalid UTF-8", 175, "CAST(x'c3283f' AS TEXT)"},
        {"another digit", 100, "'3'"},
        {"answer with a blank", 2, "' 2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = answerFile("bad.VELOR", {{{1, "2"}, {102, "1"}}});
        {
            QString error;
            auto db = Database::open(path, &error);
            ASSERT_TRUE(db) << error.toStdString();
            ASSERT_TRUE(db->exec(
                QStringLiteral("UPDATE %1 SET \"%2\" = %3").arg(answers::tableOf(c.item)).arg(c.item).arg(c.sql)))
                << db->lastError().toStdString();
        }
        const AnswerFileLoad load = loadAnswerFile(m_folder.path(), path, reader::readAnswerFile);
        EXPECT_FALSE(load.ok);
        // The blank after the number matters: without it a reason naming item 100 would also pass
        // for item 1.
        EXPECT_TRUE(load.reason.contains(QStringLiteral("سوال %1 ").arg(c.item))) << load.reason.toStdString();
        const Message m = load.message();
        EXPECT_EQ(m.caption, "انتخاب فايل");
        EXPECT_TRUE(m.text.startsWith("در بارگذاري فايل خطايي رخ داده است\n")) << m.text.toStdString();
        EXPECT_EQ(readBytes(staging()), before);
        QFile::remove(path);
    }
}

// Anything but a regular file is refused before it is opened: a FIFO would hold the window.
TEST_F(AnswerFileTest, TakesOnlyARegularFile)
{
    const QString fifo = file("examinee.VELOR");
    ASSERT_TRUE(makeFifo(fifo));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.VELOR"));
    // Resolves to the FIFO, so the kind of the link's target has to count; the reason expected
    // below is the FIFO one.
    ASSERT_TRUE(QFile::link(fifo, file("link.VELOR")));
    for (const QString& path : {fifo, file("folder.VELOR"), file("link.VELOR")}) {
        SCOPED_TRACE(path.toStdString());
        // Set up before the load, since opening a FIFO for reading can block until a writer
        // appears.
        FifoWatchdog watchdog(fifo);
        const AnswerFileLoad load = loadAnswerFile(m_folder.path(), path, reader::readAnswerFile);
        EXPECT_FALSE(watchdog.fired()) << "the load waited on the FIFO";
        EXPECT_FALSE(load.ok);
        EXPECT_TRUE(load.reason.contains(path.endsWith("folder.VELOR") ? "پوشه" : "FIFO")) << load.reason.toStdString();
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

} // namespace
