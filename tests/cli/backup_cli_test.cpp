// velor-cli backup and restore, run as a separate process the way a scheduled job runs them.
#include "support/examinee_rows.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"

#include "backup/sealed_backup.h"
#include "shell/single_instance.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>

using namespace velor;
using namespace velor::testing;

namespace {

// What one finished run left behind. The two streams stay apart because the tests look for success
// text in out and for the reason of a refusal in err.
struct CliResult {
    int exitCode;
    QString out;
    QString err;
};

// Puts --program-folder ahead of the given arguments, so callers pass just the subcommand and its
// options. Blocks until the process ends or 120000 ms, two minutes, have passed.
CliResult cli(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice()); // never a terminal: no prompt may wait
    process.start(QStringLiteral(VELOR_CLI), QStringList{"--program-folder", folder} + arguments);
    process.waitForFinished(120000);
    // Decoded as UTF-8 because the expected messages are Persian.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Only the code varies between rows, so it is what tells examinees apart in the checks after a
// restore.
void addExaminee(Database& db, const QString& code)
{
    ExamineeRows::add(db, {code, QStringLiteral("سارا"), QStringLiteral("احمدي"), QStringLiteral("1")});
}

// Rows come back in rowid order, so comparing the list checks its order as well as its content. A
// failed query is reported and gives an empty list; ASSERT_TRUE cannot be used here, as it needs a
// function returning void.
QStringList examineeCodes(Database& db)
{
    QStringList codes;
    QSqlQuery q(db.handle());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT Code FROM IDE ORDER BY rowid")));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

} // namespace

TEST(CliBackup, SealedBackupRestoresWithItsPassphraseOnly)
{
    ProgramFolder folder;
    {
        // The block ends this handle before the command line process opens the same database.
        auto db = folder.open(DbFile::Main);
        // The last name is a marker that can be searched for in the raw bytes of a file.
        ASSERT_TRUE(db->insertRow(QStringLiteral("IDE"), {QStringLiteral("Code"), QStringLiteral("LName")},
                                  {QStringLiteral("4"), QStringLiteral("Quetzalwood")}));
    }
    writeFile(folder.file("pass"), "clinic passphrase\n");
    writeFile(folder.file("wrong"), "another passphrase\n");
    const QString sealed = folder.file("Back/night.mdbB");
    const CliResult made = cli(folder.path(), {"backup", "--seal", "--passphrase-file", folder.file("pass"), sealed});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(made.out.trimmed(), QStringLiteral("نسخه پشتيبان تهيه گرديد"));
    EXPECT_TRUE(backup::isSealedBackup(sealed));
    EXPECT_FALSE(bytesOf(sealed).contains("Quetzalwood"));
    // The control for the check above: the marker is readable in the plain database, so its
    // absence from the backup comes from the sealing.
    EXPECT_TRUE(bytesOf(folder.file(DbFile::Main)).contains("Quetzalwood"));
    // An existing file is replaced only when asked to.
    EXPECT_EQ(cli(folder.path(), {"backup", "--seal", "--passphrase-file", folder.file("pass"), sealed}).exitCode, 1);

    {
        auto db = folder.open(DbFile::Main);
        // Added after the backup, so the final list of just "4" shows that a restore replaces the
        // data and does not merge it.
        addExaminee(*db, QStringLiteral("9"));
    }
    const QByteArray before = bytesOf(folder.file(DbFile::Main));
    // Exit code 1 goes with a well-formed command that is refused, 2 with a wrong command line.
    // Whichever it is, the main database must stay byte for byte the same.
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } refusals[] = {
        {{"restore", "--yes", "--passphrase-file", folder.file("wrong"), sealed}, 1, "رمز عبور"},
        {{"restore", "--yes", sealed}, 1, "--passphrase-file"}, // no terminal to type it at
        {{"restore", "--passphrase-file", folder.file("pass"), sealed}, 1, "--yes"},
        {{"restore", "--yes", "--passphrase", "clinic passphrase", sealed}, 2, "never given on the command line"},
        {{"restore", "--yes"}, 2, "usage"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const CliResult run = cli(folder.path(), r.args);
        EXPECT_EQ(run.exitCode, r.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.says))) << run.err.toStdString();
        EXPECT_EQ(bytesOf(folder.file(DbFile::Main)), before);
    }
    // The passphrase is the right one here, so the refusal can only come from the missing 17 bytes
    // at the end.
    QByteArray cut = bytesOf(sealed);
    cut.chop(17);
    writeFile(folder.file("Back/cut.mdbB"), cut);
    const CliResult refusedCut = cli(
        folder.path(), {"restore", "--yes", "--passphrase-file", folder.file("pass"), folder.file("Back/cut.mdbB")});
    EXPECT_EQ(refusedCut.exitCode, 1);
    EXPECT_TRUE(refusedCut.err.contains(QStringLiteral("ناقص"))) << refusedCut.err.toStdString();

    const CliResult restored =
        cli(folder.path(), {"restore", "--yes", "--passphrase-file", folder.file("pass"), sealed});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out.trimmed(), QStringLiteral("بازيابي اطلاعات انجام شد"));
    auto db = folder.open(DbFile::Main);
    EXPECT_EQ(examineeCodes(*db), QStringList({"4"}));
}

// A plain backup is a checked database; a restore is refused while the program holds the folder.
TEST(CliBackup, PlainBackupAndNoRestoreUnderARunningProgram)
{
    ProgramFolder folder;
    {
        auto db = folder.open(DbFile::Main);
        addExaminee(*db, QStringLiteral("1"));
    }
    const QString copy = folder.file("Back/plain.mdbB");
    ASSERT_EQ(cli(folder.path(), {"backup", copy}).exitCode, 0);
    EXPECT_FALSE(backup::isSealedBackup(copy));
    // An unsealed backup opens with the standard SQLite header text, so it is a database file as
    // it stands.
    EXPECT_TRUE(bytesOf(copy).startsWith("SQLite format 3"));
    {
        auto db = folder.open(DbFile::Main);
        addExaminee(*db, QStringLiteral("2"));
    }
    const QByteArray before = bytesOf(folder.file(DbFile::Main));
    {
        // The test itself holds the lock in place of a running program. It must be gone by the end
        // of the block, or the last restore would be refused too.
        shell::SingleInstanceLock program(folder.path());
        ASSERT_TRUE(program.acquire());
        const CliResult refused = cli(folder.path(), {"restore", "--yes", copy});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("در حال اجراست"))) << refused.err.toStdString();
        EXPECT_EQ(bytesOf(folder.file(DbFile::Main)), before);
    }
    writeFile(folder.file("Back/text.mdbB"), "not a database");
    const CliResult notDatabase = cli(folder.path(), {"restore", "--yes", folder.file("Back/text.mdbB")});
    EXPECT_EQ(notDatabase.exitCode, 1);
    EXPECT_TRUE(notDatabase.err.contains(QStringLiteral("دست نخورده"))) << notDatabase.err.toStdString();
    // The same command that was refused under the lock. Examinee "2" came after the copy, so only
    // "1" may remain.
    ASSERT_EQ(cli(folder.path(), {"restore", "--yes", copy}).exitCode, 0);
    auto db = folder.open(DbFile::Main);
    EXPECT_EQ(examineeCodes(*db), QStringList({"1"}));
}
