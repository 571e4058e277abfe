/*
 * Checks how one examinee's 175 answers are written to the tables Answer and B2 of a real database
 * file. SetUp() opens the database and registers two codes; the tests write through
 * ensureAnswerRows() and storeAnswers() and read back with plain queries, so the reading does not
 * depend on the code under test. The helpers all read through m_main, which one test points at
 * other folders in turn. The lock test adds a second connection on its own thread.
 */
#include "capture/capture_messages.h"
#include "storage/examinee_store.h"
#include "support/program_folder.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <thread>

using namespace velor;
using namespace velor::capture;
using namespace velor::testing;

namespace {

class AnswerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main = m_folder.open(DbFile::Main);
        ASSERT_TRUE(m_main);
        // Codes are text, so "7" and "007" are two examinees. Having both registered shows up a
        // comparison that treats codes as numbers.
        for (const char* code : {"7", "007"})
            ASSERT_TRUE(m_main->exec("INSERT INTO IDE (Code, FName, LName) VALUES (?, 'n', 'f')", {code}));
    }

    // Every row of a table as "field=value" texts, in table order.
    QStringList dump(const QString& table)
    {
        QStringList rows;
        QSqlQuery q(m_main->handle());
        // A query that fails, for instance on a dropped table, yields no rows, and dump() then
        // returns an empty list.
        q.exec("SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid");
        while (q.next()) {
            QStringList fields;
            // NULL is spelt out, so that a field never set differs from one holding empty text.
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.record().fieldName(i) + '=' +
                              (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << fields.join(';');
        }
        return rows;
    }
    // nth counts the rows of one code from 0 in rowid order: 0 is the first row, 1 a later
    // duplicate. A missing row gives "<no row>", which can be confused with neither NULL nor empty
    // text. The name has to be quoted because the answer fields are named by numbers, and an
    // unquoted 1 would select the constant.
    QVariant field(const QString& table, const QString& code, const QString& name, int nth = 0)
    {
        QSqlQuery q(m_main->handle());
        q.prepare("SELECT " + quoteIdentifier(name) + " FROM " + quoteIdentifier(table) +
                  " WHERE Code = ? ORDER BY rowid LIMIT 1 OFFSET " + QString::number(nth));
        q.addBindValue(code);
        return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    // A failed query gives -1, so it cannot pass for a table without such rows.
    qint64 rowsOf(const QString& table, const QString& code)
    {
        QSqlQuery q(m_main->handle());
        q.prepare("SELECT count(*) FROM " + quoteIdentifier(table) + " WHERE Code = ?");
        q.addBindValue(code);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }

    // Declared before m_main, so the connection is destroyed before the folder that holds its
    // file.
    ProgramFolder m_folder;
    std::unique_ptr<Database> m_main;
};

TEST_F(AnswerStoreTest, EnsureAnswerRowsAddsMissingRowsHoldingOnlyTheCode)
{
    struct Case {
        const char* name;
        bool hasAnswer;
        bool hasB2;
    };
    for (const Case& c : {Case{"neither", false, false}, Case{"only Answer", true, false}, Case{"only B2", false, true},
                          Case{"both", true, true}}) {
        // Both tables start each case empty, so the first row of a dump is the row under test.
        ASSERT_TRUE(m_main->exec("DELETE FROM Answer") && m_main->exec("DELETE FROM B2"));
        if (c.hasAnswer) {
            ASSERT_TRUE(m_main->exec("INSERT INTO Answer (Code, \"1\") VALUES ('007', '2')"));
        }
        if (c.hasB2) {
            ASSERT_TRUE(m_main->exec("INSERT INTO B2 (Code, \"Group\", \"101\") VALUES ('007', 'C', '1')"));
        }
        const QStringList answerBefore = dump("Answer"), b2Before = dump("B2");

        QString error;
        ASSERT_TRUE(ensureAnswerRows(*m_main, "007", &error)) << c.name << error.toStdString();
        ASSERT_TRUE(ensureAnswerRows(*m_main, "007", &error)) << c.name; // a second time adds nothing
        EXPECT_EQ(rowsOf("Answer", "007"), 1) << c.name;
        EXPECT_EQ(rowsOf("B2", "007"), 1) << c.name;
        EXPECT_EQ(rowsOf("Answer", "7"), 0) << c.name; // 7 is another code
        if (c.hasAnswer) {
            EXPECT_EQ(dump("Answer"), answerBefore) << c.name;
        } else {
            // The anchors allow ID, the code and exactly 100 unset fields, nothing more. value(0)
            // gives empty text if there is no row, which fails the match instead of reading past
            // the list.
            EXPECT_TRUE(dump("Answer").value(0).contains(QRegularExpression("^ID=\\d+;Code=007(;\\d+=NULL){100}$")))
                << dump("Answer").value(0).toStdString();
        }
        if (c.hasB2) {
            EXPECT_EQ(dump("B2"), b2Before) << c.name;
        } else {
            // B2 has the Group field ahead of its 75 items, 101 to 175, which together with the
            // 100 in Answer make 175.
            EXPECT_TRUE(
                dump("B2").value(0).contains(QRegularExpression("^ID=\\d+;Code=007;Group=NULL(;\\d+=NULL){75}$")))
                << dump("B2").value(0).toStdString();
        }
    }
}

TEST_F(AnswerStoreTest, StoresEveryItemIntoItsFieldOfTheFirstRows)
{
    ASSERT_TRUE(ensureAnswerRows(*m_main, "7"));
    ASSERT_TRUE(ensureAnswerRows(*m_main, "007"));
    // Sets two fields that the save must treat differently: Group is no answer and has to keep its
    // D, while the stored 2 of item 175 has to be cleared.
    ASSERT_TRUE(m_main->exec("UPDATE B2 SET \"Group\" = 'D', \"175\" = '2' WHERE Code = '7'"));
    ASSERT_TRUE(m_main->exec("INSERT INTO Answer (Code, \"1\") VALUES ('7', 'x')")); // a later duplicate row
    // The semicolon closes the field in the dump, so the filter matches the whole code 007 and not
    // a longer one.
    const QStringList otherAnswer = dump("Answer").filter("Code=007;"), otherB2 = dump("B2").filter("Code=007;");

    AnswerSet answers;
    // Items count from 1 and the array from 0. The answers repeat as 1, 2 and empty: item 4 gives
    // 4 % 3 = 1, item 5 gives 2 and item 6 gives empty text, so a shift by one field would show.
    for (int item = 1; item <= 175; ++item)
        answers[size_t(item - 1)] = item % 3 == 0 ? QString() : QString::number(item % 3);
    answers[0] = " 2 "; // blanks at either end go
    answers[1] = "\t1"; // other white space stays
    answers[174] = "";  // an empty answer clears the stored one
    QString error;
    ASSERT_TRUE(storeAnswers(*m_main, "7", answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();

    EXPECT_EQ(field("Answer", "7", "1").toString(), "2");
    EXPECT_EQ(field("Answer", "7", "2").toString(), "\t1");
    // toString() makes NULL and empty text equal, so this comparison leaves open which of the two
    // an empty answer is stored as.
    for (int item = 3; item <= 174; ++item)
        EXPECT_EQ(field(answers::tableOf(item), "7", answers::fieldOf(item)).toString(), answers[size_t(item - 1)])
            << item;
    EXPECT_EQ(field("B2", "7", "175").toString(), "");
    EXPECT_EQ(field("B2", "7", "Group").toString(), "D");
    EXPECT_EQ(field("Answer", "7", "Code").toString(), "7");
    EXPECT_EQ(field("Answer", "7", "1", 1).toString(), "x"); // the duplicate row is not the examinee's row
    EXPECT_EQ(dump("Answer").filter("Code=007;"), otherAnswer);
    EXPECT_EQ(dump("B2").filter("Code=007;"), otherB2);
}

// ensureAnswerRows() is not called first, so storeAnswers() has to add both rows itself. Index 0
// is item 1 in Answer, and index 100 is item 101, the first one in B2.
TEST_F(AnswerStoreTest, StoringAddsMissingRows)
{
    AnswerSet answers;
    answers[0] = "2";
    answers[100] = "1";
    ASSERT_TRUE(storeAnswers(*m_main, "007", answers, AnswerWay::AnswerSheet));
    EXPECT_EQ(rowsOf("Answer", "007"), 1);
    EXPECT_EQ(rowsOf("B2", "007"), 1);
    EXPECT_EQ(field("Answer", "007", "1").toString(), "2");
    EXPECT_EQ(field("B2", "007", "101").toString(), "1");
    EXPECT_TRUE(field("B2", "007", "Group").isNull());
}

// A write that fails half way changes nothing: the Answer row keeps its answers too.
TEST_F(AnswerStoreTest, FailedStoreLeavesBothRowsUnchanged)
{
    // The last three breakages spoil B2 alone, so anything already written to Answer in the same
    // save must be undone. The trigger leaves the table readable and complete and fails only at
    // the update itself.
    const QList<QPair<const char*, QString>> breakages = {
        {"Answer dropped", "DROP TABLE Answer"},
        {"B2 dropped", "DROP TABLE B2"},
        {"B2 field missing", "ALTER TABLE B2 DROP COLUMN \"150\""},
        {"B2 refuses writes",
         "CREATE TRIGGER no_b2 BEFORE UPDATE ON B2 BEGIN SELECT RAISE(ABORT, 'B2 is read-only'); END"},
    };
    AnswerSet answers;
    // The stored answers are all 2 and the new ones all 1, so even a partial write would change a
    // dump.
    answers.fill("1");
    for (const auto& [name, sql] : breakages) {
        ProgramFolder folder;
        auto main = folder.open(DbFile::Main);
        ASSERT_TRUE(main->exec("INSERT INTO IDE (Code) VALUES ('5')"));
        ASSERT_TRUE(main->exec("INSERT INTO Answer (Code, \"1\", \"50\") VALUES ('5', '2', '2')"));
        ASSERT_TRUE(main->exec("INSERT INTO B2 (Code, \"Group\", \"101\") VALUES ('5', 'A', '2')"));
        ASSERT_TRUE(main->exec(sql)) << name << main->lastError().toStdString();
        // dump() reads through m_main, so the spoilt database takes its place. The move closes the
        // connection that m_main held before.
        m_main = std::move(main);
        const QStringList answerBefore = dump("Answer"), b2Before = dump("B2");

        QString error;
        EXPECT_FALSE(storeAnswers(*m_main, "5", answers, AnswerWay::AnswerSheet, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(dump("Answer"), answerBefore) << name;
        EXPECT_EQ(dump("B2"), b2Before) << name;
        // The connection is usable afterwards: no transaction was left open.
        EXPECT_TRUE(m_main->transaction()) << name;
        m_main->rollback();

        const Message m = messages::answersNotStored(error);
        EXPECT_EQ(m.caption, "پيام");
        EXPECT_TRUE(m.text.contains(error));
        EXPECT_NE(m.text, messages::answersStored().text);
        // Closes the connection while its folder still exists: folder ends with this round, but
        // m_main outlives it.
        m_main.reset();
    }
}

TEST_F(AnswerStoreTest, EmptyCodeIsRefused)
{
    QString error;
    EXPECT_FALSE(storeAnswers(*m_main, QString(), AnswerSet(), AnswerWay::AnswerSheet, &error));
    EXPECT_FALSE(ensureAnswerRows(*m_main, QString(), &error));
    // 0 and not -1, so the table could be read and holds no row with an empty code.
    EXPECT_EQ(rowsOf("Answer", ""), 0);
    EXPECT_EQ(rowsOf("B2", ""), 0);
}

TEST(CaptureMessages, StoredMessageTextAndIcon)
{
    const Message m = messages::answersStored();
    EXPECT_EQ(m.caption, "پيام");
    EXPECT_EQ(m.text, "اطلاعات با موفقيت ذخيره شد");
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_FALSE(m.isSelfClosing());
}

} // namespace

namespace {

// The hook takes no arguments and returns nothing, so its count is kept outside the test.
std::atomic<int> lockWaits{0};

void countLockWait()
{
    ++lockWaits;
}

} // namespace

// Batch scoring holds the file's write lock for its whole run: a save meanwhile waits for it, and
// only a lock held past the wait is reported, in Persian, with nothing stored.
TEST_F(AnswerStoreTest, ASaveWaitsForAnotherWriterAndReportsTheFileBusyOnlyAfterTheWait)
{
    ASSERT_TRUE(ensureAnswerRows(*m_main, "7"));
    AnswerSet answers;
    answers.fill(QStringLiteral("1"));
    lockWaits = 0;
    Database::setLockWaitHook(&countLockWait);

    struct Case {
        const char* what;
        int holdMs;    // how long the other connection keeps its write transaction open
        int timeoutMs; // how long the save waits
        bool saved;
    };
    // In the first case the lock goes after 400 ms, well inside the 5000 ms wait. In the second
    // the save gives up after 300 ms while the lock lasts for 3000 ms.
    for (const Case& c :
         {Case{"released within the wait", 400, 5000, true}, Case{"held past the wait", 3000, 300, false}}) {
        SCOPED_TRACE(c.what);
        // Puts item 1 back to 2, because the save writes 1 and the field then tells whether it was
        // stored. This must happen before the writer takes the lock.
        ASSERT_TRUE(m_main->exec("UPDATE Answer SET \"1\" = '2' WHERE Code = '7'"));
        const int waitsBefore = lockWaits;
        std::atomic<bool> locked{false};
        // The other writer opens its own connection inside its thread, since a Qt SQL connection
        // may only be used by the thread that made it. After its update it keeps the write lock
        // until commit().
        std::thread writer([&] {
            QString error;
            std::unique_ptr<Database> other = Database::open(m_main->path(), &error);
            const bool holding =
                other && other->transaction() && other->exec("UPDATE IDE SET FName = 'held' WHERE Code = '007'");
            EXPECT_TRUE(holding) << error.toStdString() << (other ? other->lastError().toStdString() : "");
            // Set even if the lock was not obtained, or the loop below would wait forever.
            locked = true;
            if (!holding)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            EXPECT_TRUE(other->commit()) << other->lastError().toStdString();
        });
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        m_main->setBusyTimeout(c.timeoutMs);
        QElapsedTimer clock;
        clock.start();
        QString error;
        const bool saved = storeAnswers(*m_main, "7", answers, AnswerWay::AnswerSheet, &error);
        const qint64 took = clock.elapsed();
        // Joined before any check, so the lock is gone when field() reads. No ASSERT may stand
        // between the start of the thread and this line: it would return with the thread still
        // joinable, which ends the process.
        writer.join();
        m_main->setBusyTimeout(Database::kBusyTimeoutMs);

        EXPECT_EQ(saved, c.saved) << error.toStdString();
        EXPECT_GT(lockWaits, waitsBefore) << "the windows hear that the save waits";
        if (c.saved) {
            // The clock starts a little after the 400 ms hold began, so 100 ms are allowed for the
            // difference.
            EXPECT_GE(took, 300) << "it waited for the other writer";
            EXPECT_EQ(field("Answer", "7", "1").toString(), "1");
        } else {
            EXPECT_EQ(error, Database::busyText(m_main->path(), c.timeoutMs));
            EXPECT_GE(took, c.timeoutMs - 50);
            EXPECT_LT(took, c.holdMs) << "gave up after its own wait";
            EXPECT_EQ(field("Answer", "7", "1").toString(), "2") << "nothing half stored";
        }
    }
    // The hook is set on the class, not on one connection, so it would go on counting in later
    // tests.
    Database::setLockWaitHook(nullptr);
}
