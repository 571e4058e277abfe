#include "support/file_bytes.h"
#include "support/shell_fixture.h"

#include "backup/backup.h"
#include "backup/ui/backup_window.h"
#include "registry/persian_calendar.h"
#include "shell/ui/shell.h"
#include "storage/server_settings.h"
#include "support/irregular_files.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace velor;
using namespace velor::testing;
using velor::backup::BackupWindow;

namespace {} // namespace

TEST(CopyInBlocks, TenThousandBytesGoInThreeBlocks)
{
    ProgramFolder folder;
    QByteArray data(10000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the block size, so each block
    // starts at a different value: byte 0 is 0, byte 4048 is 224 and byte 8096 is 197. A block
    // written twice or in the wrong place would therefore show in the comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 % 251);
    writeFile(folder.file("source.bin"), data);
    QList<qint64> blocks;
    int before = 0;
    backup::CopyHooks hooks;
    hooks.beforeBlock = [&] { ++before; };
    hooks.afterBlock = [&](qint64 size) { blocks << size; };
    QString error;
    ASSERT_TRUE(backup::copyInBlocks(folder.file("source.bin"), folder.file("copy.bin"), &error, hooks))
        << error.toStdString();
    // 4048 + 4048 + 1904 = 10000: the last block reports the bytes it really held, not the full
    // block size. The count of three for beforeBlock also shows that reaching the end of the file
    // triggers no extra call.
    EXPECT_EQ(blocks, QList<qint64>({4048, 4048, 1904}));
    EXPECT_EQ(before, 3);
    EXPECT_EQ(bytesOf(folder.file("copy.bin")), data);
}

// The windows' hooks hand control to the event loop by time, not by block, and report progress then.
TEST(CopyInBlocks, WindowsYieldByTimeAndHearTheProgress)
{
    QList<QPair<qint64, qint64>> heard;
    // The 10000 is only the total handed on to the listener; no file is copied here. The test
    // calls the hooks itself, in the order a copy does, and both lists and counters they write to
    // must outlive them.
    backup::CopyHooks hooks =
        backup::keepResponsive(10000, [&](qint64 copied, qint64 total) { heard << qMakePair(copied, total); });
    for (int block = 0; block < 1000; ++block) { // a quick run of blocks yields rarely, if at all
        hooks.beforeBlock();
        hooks.afterBlock(backup::kBlockSize);
    }
    // Reports depend on elapsed time, so their number varies with the speed of the machine. The
    // bound only rules out a report for every block or anything near it.
    EXPECT_LT(heard.size(), 10);
    const qsizetype before = heard.size();
    // Waiting lets the interval between two reports run out, so the next beforeBlock must report
    // exactly once. It gives the sum of the sizes passed to afterBlock, including those of blocks
    // that went by without a report.
    QTest::qWait(20);
    hooks.beforeBlock();
    ASSERT_EQ(heard.size(), before + 1);
    EXPECT_EQ(heard.last(), qMakePair(1000 * backup::kBlockSize, qint64(10000)));
}

TEST(BackupWindow, ProposesANameInBackAndBacksUpToANewFile)
{
    ShellFixture f;
    BackupWindow window(f.services());
    window.show();
    QSignalSpy finished(&window, &BackupWindow::finished);
    const QString date = persian::dateText(QDate::currentDate(), 4);
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), date);
    EXPECT_EQ(window.findChild<QLabel*>("Label3")->text(), date);
    const QString clock = window.findChild<QLabel*>("Label2")->text();
    // The hour has one or two digits and the minutes two, parted by a dot: "9.05" and "17.30"
    // match, "9:05" does not. The same text is expected in the proposed file name below.
    EXPECT_TRUE(QRegularExpression(R"(^\d{1,2}\.\d\d$)").match(clock).hasMatch()) << clock.toStdString();

    // Nowhere to write yet.
    click(&window, "VisualButtonEx2");
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, QStringLiteral("لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"));
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("خطا"));

    const QString target = f.folder.file("Back/new.mdbB");
    // The dialog will answer with a name other than the one proposed to it. That way the path it
    // was given and the path that ends up in Text1 can be checked separately.
    f.dialogs.fileNames.enqueue(target);
    click(&window, "b1");
    ASSERT_EQ(f.dialogs.calls.size(), 1);
    EXPECT_EQ(f.dialogs.calls[0].kind, "save");
    EXPECT_EQ(f.dialogs.calls[0].path, f.folder.file("Back/") + QStringLiteral("VELORدر تاريخ") + date +
                                           QStringLiteral(" ساعت)") + window.findChild<QLabel*>("Label2")->text() +
                                           QStringLiteral(").mdbB"));
    EXPECT_TRUE(f.dialogs.calls[0].text.contains("*.mdbB"));
    EXPECT_EQ(QDir::fromNativeSeparators(window.findChild<QLineEdit*>("Text1")->text()), target);

    // Drops the error about the missing path, so the count below covers the second click alone.
    // The target does not exist yet, so no question about replacing it comes first.
    f.messages.messages.clear();
    click(&window, "VisualButtonEx2");
    EXPECT_EQ(bytesOf(target), bytesOf(f.folder.file(DbFile::Main)));
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, QStringLiteral("نسخه پشتيبان تهيه گرديد"));
    EXPECT_EQ(finished.count(), 1);
}

TEST(BackupWindow, ReplacesALongerFileOnlyWhenAskedTo)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "yes" : "no");
        ShellFixture f;
        const QString target = f.folder.file("Back/old.mdbB");
        // More than twice as long as the database: for one of 100,000 bytes it would be 205,000.
        // If the copy were written over the old file without cutting it off, a tail of 'x' would
        // remain and the byte comparison would fail.
        const QByteArray old(bytesOf(f.folder.file(DbFile::Main)).size() * 2 + 5000, 'x');
        writeFile(target, old);
        BackupWindow window(f.services());
        QSignalSpy finished(&window, &BackupWindow::finished);
        window.findChild<QLineEdit*>("Text1")->setText(target);
        f.messages.queueAnswer(replace ? MessageAnswer::Yes : MessageAnswer::No);
        click(&window, "VisualButtonEx2");
        // The question comes first and the outcome second, whichever answer is given. A refusal is
        // reported as a backup that was not made, and `finished` stays silent so the program does
        // not move on.
        ASSERT_GE(f.messages.messages.size(), 2);
        EXPECT_EQ(f.messages.messages[0].text,
                  QStringLiteral("فايل پشتيباني با اين نام قبلا ايجاد شده آيا ميخواهيد اين فايل را جايگزين کنيد؟"));
        EXPECT_EQ(f.messages.messages[0].buttons, MessageButtons::YesNo);
        if (replace) {
            EXPECT_EQ(bytesOf(target), bytesOf(f.folder.file(DbFile::Main)));
            EXPECT_EQ(f.messages.messages[1].text, QStringLiteral("نسخه پشتيبان تهيه گرديد"));
            EXPECT_EQ(finished.count(), 1);
        } else {
            EXPECT_EQ(bytesOf(target), old);
            EXPECT_EQ(f.messages.messages[1].text, QStringLiteral("عدم موفقيت در تهيه نسخه پشتيبان"));
            EXPECT_EQ(finished.count(), 0);
        }
    }
}

TEST(BackupWindow, RefusesToRestoreWhatIsNotAMainDatabase)
{
    struct Case {
        const char* what;
        // Writes the file to be offered for restore, using the fixture's program folder as raw
        // material. It returns void because a failed ASSERT leaves only the function it stands in:
        // the lambda ends, and the test itself carries on.
        std::function<void(ProgramFolder&, const QString&)> make;
        QString reason = {}; // checked when given
    };
    const QList<Case> cases = {
        {"text file", [](ProgramFolder&, const QString& p) { writeFile(p, "VELOR backup? no, just text.\n"); }},
        {"empty file", [](ProgramFolder&, const QString& p) { writeFile(p, QByteArray()); }},
        {"settings database",
         [](ProgramFolder& f, const QString& p) { writeFile(p, bytesOf(f.file(DbFile::Settings))); }},
        {"cut-off main database",
         [](ProgramFolder& f, const QString& p) {
             const QByteArray whole = bytesOf(f.file(DbFile::Main));
             writeFile(p, whole.left(whole.size() / 2));
         }},
        {"main database without B2",
         [](ProgramFolder& f, const QString& p) {
             writeFile(p, bytesOf(f.file(DbFile::Main)));
             QString error;
             auto copy = Database::open(p, &error);
             ASSERT_TRUE(copy) << error.toStdString();
             ASSERT_TRUE(copy->exec("DROP TABLE B2"));
         },
         QStringLiteral("B2")},
        // Header and table list are sound; only the integrity check sees the damage.
        {"main database with a damaged data page",
         [](ProgramFolder& f, const QString& p) {
             // Overwrites one page in the middle of an otherwise intact file. Pages are numbered
             // from 1, so page n begins at (n - 1) * pageSize: with pages of 4096 bytes, page 5
             // begins at byte 16384.
             qint64 page = 0, pageSize = 0;
             {
                 // The inner block closes the query and then the connection before the file's
                 // bytes are read. The root page of QUS is looked up instead of fixed, as it
                 // depends on how the database was built.
                 auto db = f.open(DbFile::Main);
                 QSqlQuery q(db->handle());
                 ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'QUS'") && q.next());
                 page = q.value(0).toLongLong();
                 ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
                 pageSize = q.value(0).toLongLong();
             }
             // Page 1 holds the file header and the table list. Overwriting it would make the file
             // fail for a simpler reason than the one this case is about.
             ASSERT_GT(page, 1);
             QByteArray bytes = bytesOf(f.file(DbFile::Main));
             ASSERT_GE(bytes.size(), page * pageSize);
             bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\xff'));
             writeFile(p, bytes);
         },
         QStringLiteral("آسيب ديده")},
        // Planted triggers would delete rows on later registrations and answer saves.
        {"backup with triggers",
         [](ProgramFolder&, const QString& p) {
             writeFile(p, bytesOf(VELOR_TEST_FIXTURES "/hostile/backup-with-triggers.mdbB"));
         },
         QStringLiteral("تريگر")},
        // Only IDE, Answer and B2: restored, the program would no longer start.
        {"backup missing tables",
         [](ProgramFolder&, const QString& p) {
             writeFile(p, bytesOf(VELOR_TEST_FIXTURES "/hostile/backup-missing-tables.mdbB"));
         },
         QStringLiteral("را ندارد")},
        // A virtual column that builds a huge text: an integrity check would compute it for minutes.
        {"backup with a computed column",
         [](ProgramFolder& f, const QString& p) {
             writeFile(p, bytesOf(f.file(DbFile::Main)));
             QString error;
             auto copy = Database::open(p, &error);
             ASSERT_TRUE(copy) << error.toStdString();
             // A generated column is virtual unless declared STORED, so the file gains only the
             // definition, not the text of 1,000,000,000 characters. The cost would arise when
             // something reads the column, so the refusal has to come from the table's definition.
             ASSERT_TRUE(copy->exec("ALTER TABLE nahaee ADD COLUMN big TEXT GENERATED ALWAYS AS "
                                    "(printf('%.*c', 1000000000, 'x'))"));
         },
         QStringLiteral("ستون محاسبه شده")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        const QString chosen = f.folder.file("Back/chosen.mdbB");
        c.make(f.folder, chosen);
        // Read after `make`, which may itself open the main database, so that any later difference
        // comes from the restore.
        const QByteArray before = bytesOf(f.folder.file(DbFile::Main));
        BackupWindow window(f.services());
        QSignalSpy finished(&window, &BackupWindow::finished);
        f.dialogs.fileNames.enqueue(chosen);
        click(&window, "b2");
        ASSERT_EQ(f.dialogs.calls.size(), 1);
        EXPECT_EQ(f.dialogs.calls[0].kind, "open");
        EXPECT_EQ(f.dialogs.calls[0].path, f.folder.file("Back"));
        click(&window, "VisualButtonEx3");
        ASSERT_EQ(f.messages.messages.size(), 2);
        // Only the first line is compared, since the lines after it depend on the chosen file and
        // on the examinees stored.
        EXPECT_EQ(f.messages.messages[0].text.section(u'\n', 0, 0),
                  QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟"));
        EXPECT_EQ(f.messages.messages[1].caption, QStringLiteral("خطا"));
        EXPECT_TRUE(f.messages.messages[1].text.contains(QStringLiteral("پايگاه داده VELOR نيست")))
            << f.messages.messages[1].text.toStdString();
        // The general refusal is the same for every case; the reason tells which check caught the
        // file. Without it a case could pass because some other check had refused the file first.
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(f.messages.messages[1].text.contains(c.reason)) << f.messages.messages[1].text.toStdString();
        }
        EXPECT_EQ(bytesOf(f.folder.file(DbFile::Main)), before);
        // The pattern also matches names that merely begin with DBVELOR.mdb, so a journal or a
        // half-finished copy left beside the database would appear as a second entry.
        EXPECT_EQ(QDir(f.folder.path()).entryList({"DBVELOR.mdb*"}, QDir::Files), QStringList({"DBVELOR.mdb"}));
        EXPECT_EQ(finished.count(), 0);
        // The window stays for another try, and the program still starts on its database.
        EXPECT_TRUE(window.findChild<QPushButton*>("VisualButtonEx3")->isEnabled());
        // Unchanged bytes show that the file was spared; starting the program on it shows that the
        // refused restore left nothing else in its way, such as a lock still held.
        shell::Shell run(f.services());
        EXPECT_TRUE(run.start());
    }
}

// A FIFO would hold the restore's open of its source (and the window with it) for ever: anything but
// a regular file is refused before it is opened; a link counts as what it points to.
TEST(BackupWindow, RestoresOnlyFromARegularFile)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        QString reason;
    };
    const QList<Case> cases = {
        {"FIFO", [](const QString& p) { ASSERT_TRUE(makeFifo(p)); }, QStringLiteral("FIFO")},
        {"link to a FIFO",
         [](const QString& p) {
             // The FIFO gets a name of its own and the link takes the chosen one. The window is
             // thus given a path that is itself a link, and the refusal must come from what it
             // leads to.
             ASSERT_TRUE(makeFifo(p + ".fifo"));
             ASSERT_TRUE(QFile::link(p + ".fifo", p));
         },
         QStringLiteral("FIFO")},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, QStringLiteral("پوشه")},
        {"device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }, QStringLiteral("دستگاه")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        const QString chosen = f.folder.file("Back/chosen.mdbB");
        c.make(chosen);
        const QByteArray before = bytesOf(f.folder.file(DbFile::Main));
        BackupWindow window(f.services());
        window.findChild<QLineEdit*>("Text2")->setText(QDir::toNativeSeparators(chosen));
        {
            // Only the FIFO cases give the watchdog a path to guard. It covers just the click, and
            // fired() has to be read before the block ends and the watchdog with it.
            FifoWatchdog watchdog(c.reason == u"FIFO" ? chosen : QString());
            click(&window, "VisualButtonEx3");
            EXPECT_FALSE(watchdog.fired()) << "the restore waited on the FIFO";
        }
        ASSERT_EQ(f.messages.messages.size(), 2);
        EXPECT_EQ(f.messages.messages[1].caption, QStringLiteral("خطا"));
        EXPECT_TRUE(f.messages.messages[1].text.contains(c.reason)) << f.messages.messages[1].text.toStdString();
        // The message must name the file the user chose, also when that is a link and the reason
        // lies in its target.
        EXPECT_TRUE(f.messages.messages[1].text.contains(QStringLiteral("chosen.mdbB")));
        EXPECT_EQ(bytesOf(f.folder.file(DbFile::Main)), before);
        EXPECT_EQ(QDir(f.folder.path()).entryList({"DBVELOR.mdb*"}, QDir::Files), QStringList({"DBVELOR.mdb"}));
    }
    // A link to a sound backup is followed.
    ShellFixture f;
    QString error;
    ASSERT_TRUE(backup::backupMainDatabase(f.folder.path(), f.folder.file("Back/real.mdbB"), &error));
    ASSERT_TRUE(QFile::link(f.folder.file("Back/real.mdbB"), f.folder.file("Back/link.mdbB")));
    // The counterpart of the refusals above: a check that turned down links as such would pass all
    // of those cases and fail here.
    EXPECT_EQ(backup::restoreMainDatabase(f.folder.file("Back/link.mdbB"), f.folder.path()).outcome,
              backup::RestoreOutcome::Restored);
}

// A backup is judged by what it holds, not only by its structure: nothing past the database's own
// pages (a sound database followed by gigabytes of zeros, here a sparse file, is refused before a
// byte is copied), a size within what its examinees need, and every field within its length.
TEST(Restore, RefusesBackupsThatHoldMoreThanTheirExamineesNeed)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;
        QString reason;
    };
    // Runs one statement on a connection of its own and closes it on return, so the file is
    // complete and free when the restore or the next edit opens it.
    const auto edit = [](const QString& path, const QString& sql) {
        QString error;
        auto db = Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->exec(sql)) << db->lastError().toStdString();
    };
    const QList<Case> cases = {
        {"2 GB of zeros behind the database (sparse)",
         [](const QString& p) {
             QFile f(p);
             // 2LL << 30 is 2,147,483,648 bytes, one more than a 32-bit int can hold, hence the
             // LL. Growing a file this way writes no data, so the case costs hardly any time or
             // disk space where sparse files are supported.
             ASSERT_TRUE(f.resize(2LL << 30));
         },
         QStringLiteral("بايت اضافه")},
        {"a few zeros behind the database",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append));
             // A hundred bytes are less than a page, so comparing whole pages only would miss
             // them. Together with the case above this covers both a tiny and a huge surplus.
             f.write(QByteArray(100, '\0'));
         },
         QStringLiteral("بايت اضافه")},
        {"a first name of 100 000 characters",
         [&](const QString& p) { edit(p, "UPDATE IDE SET FName = printf('%.*c', 100000, 'x')"); },
         QStringLiteral("FName")},
        {"answers of a page each",
         [&](const QString& p) { edit(p, "INSERT INTO B2 (Code, \"150\") VALUES ('1', printf('%.*c', 5000, '2'))"); },
         QStringLiteral("150")},
        {"20 MB of free pages for one examinee",
         [&](const QString& p) {
             // 5000 rows of 4000 random bytes make about 20 MB. Dropping the table in the second
             // edit hands its pages to SQLite's free list but does not shrink the file, so the
             // structure is sound again and only the size gives it away.
             edit(p, "CREATE TABLE filler AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 5000) SELECT randomblob(4000) AS b FROM n");
             edit(p, "DROP TABLE filler");
         },
         QStringLiteral("بيش از اندازه بزرگ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        {
            auto db = f.folder.open(DbFile::Main);
            // The examinee gives the UPDATE a row to change and the inserted answers a code to
            // belong to. It also sets the measure for the size case: one examinee cannot account
            // for 20 MB.
            addExaminee(*db, "1");
        }
        const QString chosen = f.folder.file("Back/chosen.mdbB");
        QString error;
        ASSERT_TRUE(backup::backupMainDatabase(f.folder.path(), chosen, &error)) << error.toStdString();
        c.spoil(chosen);
        ASSERT_TRUE(QFile::link(chosen, f.folder.file("Back/link.mdbB")));
        const QByteArray before = bytesOf(f.folder.file(DbFile::Main));
        // The same file is offered directly and through a link. A size taken from the link instead
        // of its target would let the oversized files through on the second path.
        for (const QString& path : {chosen, f.folder.file("Back/link.mdbB")}) {
            const backup::RestoreResult result = backup::restoreMainDatabase(path, f.folder.path(), {});
            EXPECT_EQ(result.outcome, backup::RestoreOutcome::NotMainDatabase);
            EXPECT_TRUE(result.detail.contains(c.reason)) << result.detail.toStdString();
        }
        // check-file and the backup window's reader judge the file alike.
        EXPECT_TRUE(backup::mainDatabaseReason(chosen).contains(c.reason))
            << backup::mainDatabaseReason(chosen).toStdString();
        EXPECT_EQ(bytesOf(f.folder.file(DbFile::Main)), before);
        EXPECT_EQ(QDir(f.folder.path()).entryList({"DBVELOR.mdb*"}, QDir::Files), QStringList({"DBVELOR.mdb"}));
    }
}

TEST(BackupWindow, RestoreThenStartShowsTheBackupsExaminees)
{
    ShellFixture f;
    const QString backupFile = f.folder.file("Back/two.mdbB");
    {
        // The backup is to hold examinees 1 and 2; number 3 is added after it was made. After the
        // restore the missing 3 proves that the old content came back, where 1 and 2 alone could
        // not.
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "1");
        addExaminee(*db, "2");
    }
    QString error;
    ASSERT_TRUE(backup::backupMainDatabase(f.folder.path(), backupFile, &error)) << error.toStdString();
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "3");
    }
    // A journal left beside the current database belongs to it, not to the restored one.
    writeFile(f.folder.file("DBVELOR.mdb-journal"), QByteArray(512, '\x7f'));

    {
        BackupWindow window(f.services());
        QSignalSpy finished(&window, &BackupWindow::finished);
        window.findChild<QLineEdit*>("Text2")->setText(QDir::toNativeSeparators(backupFile));
        // One answer for two clicks: the first restore is declined, the second finds the queue
        // empty and goes ahead. The same window has to serve both, and only the completed restore
        // may raise `finished`.
        f.messages.queueAnswer(MessageAnswer::No);
        click(&window, "VisualButtonEx3");
        // The question names the file and says what becomes of the examinees now stored; Enter says "خير".
        const Message& question = f.messages.messages.first();
        EXPECT_EQ(question.buttons, MessageButtons::YesNo);
        EXPECT_EQ(question.defaultAnswer, MessageAnswer::No);
        const QStringList lines = question.text.split(u'\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟"));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("two.mdbB"))) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].contains(QStringLiteral("جايگزين"))) << lines[2].toStdString();
        EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("عدم موفقيت در بازيابي اطلاعات "));
        click(&window, "VisualButtonEx3");
        EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("بازيابي اطلاعات انجام شد"));
        EXPECT_EQ(finished.count(), 1);
    }
    EXPECT_EQ(bytesOf(f.folder.file(DbFile::Main)), bytesOf(backupFile));
    // SQLite finds a journal by the database's file name. One left here would be taken for the
    // restored file's own and could be rolled back into it.
    EXPECT_FALSE(QFile::exists(f.folder.file("DBVELOR.mdb-journal")));

    shell::Shell run(f.services());
    ASSERT_TRUE(run.start());
    auto db = f.folder.open(DbFile::Main);
    EXPECT_EQ(examineeCodes(*db), QStringList({"1", "2"}));
}

TEST(BackupWindow, CopiesOnlyWhenNoConnectionIsOpen)
{
    ShellFixture f;
    // Held open across both attempts. The backup must fail without leaving an empty or partial
    // x.mdbB, and the restore must answer Busy, which tells a database in use from a file that is
    // no good.
    auto open = f.folder.open(DbFile::Main);
    QString error;
    EXPECT_FALSE(backup::backupMainDatabase(f.folder.path(), f.folder.file("Back/x.mdbB"), &error));
    EXPECT_FALSE(QFile::exists(f.folder.file("Back/x.mdbB")));
    const backup::RestoreResult result = backup::restoreMainDatabase(f.folder.file(DbFile::Main), f.folder.path());
    EXPECT_EQ(result.outcome, backup::RestoreOutcome::Busy);
    open.reset();
    // The same call as the one refused above, so the closed connection is the only difference.
    EXPECT_TRUE(backup::backupMainDatabase(f.folder.path(), f.folder.file("Back/x.mdbB"), &error));
}

TEST(BackupWindow, ClosingEndsTheProgram)
{
    ShellFixture f;
    BackupWindow window(f.services());
    window.show();
    QSignalSpy finished(&window, &BackupWindow::finished);
    QTest::keyClick(&window, Qt::Key_Escape);
    // `finished` is raised on closing as well as after a completed backup or restore, so whoever
    // listens cannot take it as proof that a copy was made.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

// With the examinees on the clinic's server the window still copies this workstation's file, and
// both its question and its answers say that the examinees are kept by the server's own backups.
TEST(BackupWindow, OnAServerTellsThatTheServersOwnBackupsKeepTheExaminees)
{
    ShellFixture f;
    ServerSettings server;
    server.host = "db.clinic.lan";
    server.database = "velor";
    server.user = "reception";
    QString error;
    ASSERT_TRUE(writeServerSettings(f.folder.path(), server, &error)) << error.toStdString();
    const QString target = f.folder.file("Back/server.mdbB");
    {
        BackupWindow window(f.services());
        window.findChild<QLineEdit*>("Text1")->setText(QDir::toNativeSeparators(target));
        click(&window, "VisualButtonEx2");
        // The server settings do not redirect the copy: it is still the local file byte for byte.
        // What changes is the message, where the usual success text comes first and the note about
        // the server follows on a new line.
        EXPECT_EQ(bytesOf(target), bytesOf(f.folder.file(DbFile::Main)));
        ASSERT_EQ(f.messages.messages.size(), 1);
        const QString done = f.messages.messages[0].text;
        EXPECT_TRUE(done.startsWith(QStringLiteral("نسخه پشتيبان تهيه گرديد\n"))) << done.toStdString();
        EXPECT_TRUE(done.contains("pg_dump")) << done.toStdString();
        EXPECT_TRUE(done.contains(server.describe())) << done.toStdString();
    }
    // Empties the record so that first() below is the restore question and not the backup's
    // success message. The answer No keeps the restore from running, as only the wording matters
    // here.
    f.messages.messages.clear();
    BackupWindow window(f.services());
    window.findChild<QLineEdit*>("Text2")->setText(QDir::toNativeSeparators(target));
    f.messages.queueAnswer(MessageAnswer::No);
    click(&window, "VisualButtonEx3");
    const QStringList lines = f.messages.messages.first().text.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].contains("pg_restore")) << lines[2].toStdString();
    // The ordinary question warns in its third line that the stored examinees will be replaced.
    // With a server that would be untrue, so the line must name pg_restore and leave the warning
    // out.
    EXPECT_FALSE(lines[2].contains(QStringLiteral("جايگزين"))) << lines[2].toStdString();

    // Without server.ini nothing of this is said.
    ASSERT_TRUE(QFile::remove(f.folder.file("server.ini")));
    // The note depends on the settings file as it is at the moment of the call: with server.ini
    // removed it is empty at once, although the window above is still open.
    EXPECT_TRUE(backup::serverBackupNote(f.folder.path()).isEmpty());
}
