/*
 * Checks which database files are accepted as answer files or backups, and that a refused file or
 * a failed write leaves the existing data as it was. Most databases are built from the program's
 * own schema and then altered by a few statements, while some are ready-made fixtures. The vetting
 * call returns an empty text for a file that passes and a Persian reason otherwise, so the tests
 * look for a telling piece of that reason. Restore, answer file loading and whole-file writing are
 * then run on temporary folders, comparing bytes before and after. The last test covers the
 * removal of files left by an interrupted run.
 */
#include "backup/backup.h"
#include "capture/answer_file.h"
#include "reader/answer_file_reader.h"
#include "storage/durable_file.h"
#include "storage/file_vetting.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace velor;
using namespace velor::testing;
using vetting::Expected;

namespace {

// The folder macro must be a string literal, because it is joined to the text after it at compile
// time. Tests that change a fixture work on a copy.
QString hostileFixture(const char* name)
{
    return QStringLiteral(VELOR_TEST_FIXTURES "/hostile/") + QLatin1String(name);
}

// A database built from the program's own tables of `file`, then changed by `extra` statements.
QString databaseWith(const QString& path, DbFile file, const QStringList& extra)
{
    // Uses EXPECT throughout: the ASSERT macros return without a value, which a function returning
    // a QString does not allow.
    QString error;
    auto db = Database::create(path, &error);
    EXPECT_TRUE(db) << error.toStdString();
    // Tables and indexes come from the schema the program itself uses, so a file without extra
    // statements follows later schema changes.
    for (const TableSchema& table : schema::tablesOf(file)) {
        EXPECT_TRUE(db->exec(schema::createTableSql(table))) << db->lastError().toStdString();
        for (const QString& index : schema::createIndexSql(table))
            EXPECT_TRUE(db->exec(index));
    }
    // Runs in the order given, once the tables exist. A case can thus drop B2 and then create it
    // in another form.
    for (const QString& sql : extra)
        EXPECT_TRUE(db->exec(sql)) << sql.toStdString() << ": " << db->lastError().toStdString();
    return path;
}

// One altered file and the verdict expected for it; the name only labels a failure.
struct Case {
    const char* name;
    QStringList statements;
    // Just a piece of the reason in UTF-8, so the wording around it can change without breaking
    // the case.
    const char* reasonContains; // empty: the file passes
};

// A virtual generated column that builds a huge text: computed by any check that reads the table.
const QString kHugeColumn =
    QStringLiteral("ALTER TABLE Answer ADD COLUMN big TEXT GENERATED ALWAYS AS (printf('%.*c', 1000000000, 'x'))");

// The first case adds nothing and must pass, which shows that the refusals after it come from
// their own statements and not from the base file.
TEST(FileVetting, AnswerFilesMustBeExactlyTheTwoTables)
{
    // Cases that create B2 anew need its 75 item columns, 101 to 175, written out. The names are
    // quoted because SQL does not take a bare number as a column name.
    QStringList items;
    for (int item = 101; item <= 175; ++item)
        items << QStringLiteral("\"%1\" TEXT").arg(item);
    const QString b2Items = items.join(", ");
    // Where a reason names a column, the name stands between U+2068 and U+2069, which keep its
    // direction apart from the Persian text around it. The expected piece must hold these marks
    // too.
    const QList<Case> cases = {
        {"as written", {}, ""},
        {"generated column", {kHugeColumn}, "ستون محاسبه شده"},
        {"trigger", {"CREATE TRIGGER t AFTER INSERT ON Answer BEGIN DELETE FROM B2; END"}, "تريگر"},
        {"view", {"CREATE VIEW v AS SELECT 1"}, "نماي"},
        {"virtual table", {"CREATE VIRTUAL TABLE f USING fts5(a)"}, "جدول مجازي"},
        {"extra table", {"CREATE TABLE other (a TEXT)"}, "جدول ناشناخته"},
        {"unknown column", {"ALTER TABLE B2 ADD COLUMN extra TEXT"}, "ستون ناشناخته"},
        {"missing item", {"ALTER TABLE B2 DROP COLUMN \"150\""}, "«\u2068150\u2069»"},
        {"wrong type", {"ALTER TABLE B2 DROP COLUMN \"175\"", "ALTER TABLE B2 ADD COLUMN \"175\" BLOB"}, "تعريف ديگري"},
        {"check constraint",
         {"DROP TABLE B2", "CREATE TABLE B2 (" + b2Items + ", CHECK (length(\"101\") < 2))"},
         "تعريف جدول"},
        {"collation", {"DROP TABLE B2", "CREATE TABLE B2 (" + b2Items + ", Code TEXT COLLATE NOCASE)"}, "تعريف جدول"},
        {"unique index", {"CREATE UNIQUE INDEX u ON Answer (Code)"}, "نمايه"},
        {"expression index", {"CREATE INDEX e ON Answer (lower(Code))"}, "نمايه"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a file of its own (1, 2, 3), so none starts from tables that
        // another has altered.
        const QString path = databaseWith(dir.filePath(QString::number(++n)), DbFile::Staging, c.statements);
        const QString reason = vetting::sqliteFileProblem(path, Expected::AnswerFile);
        // The passing case needs an exact comparison: each text contains the empty one, so
        // contains() would accept a refusal as well.
        if (QByteArray(c.reasonContains).isEmpty())
            EXPECT_EQ(reason, QString()) << c.name;
        else
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonContains))) << c.name << ": " << reason.toStdString();
        // The verdict on a backup of the main database is a different one, never "passes".
        EXPECT_FALSE(vetting::sqliteFileProblem(path, Expected::MainDatabase).isEmpty()) << c.name;
    }
}

TEST(FileVetting, ABackupMustHoldEveryTableOfTheMainDatabaseAndNothingElse)
{
    ProgramFolder folder;
    QTemporaryDir dir;
    EXPECT_EQ(vetting::sqliteFileProblem(folder.file(DbFile::Main), Expected::MainDatabase), QString());
    // Taf is added at start-up, so a backup from before the upgrade is still a backup.
    const QString beforeTaf = databaseWith(dir.filePath("old"), DbFile::Main, {"ALTER TABLE IDE DROP COLUMN Taf"});
    // The missing column is accepted here, whereas an answer file that lacks an item is refused.
    EXPECT_EQ(vetting::sqliteFileProblem(beforeTaf, Expected::MainDatabase), QString());

    // The settings database is well formed but holds the tables of another file, and the
    // spreadsheet is not a database at all. Both must be turned down with a reason.
    const struct {
        QString path;
        const char* reasonContains;
    } refused[] = {
        {hostileFixture("backup-with-triggers.mdbB"), "تريگر"},
        {hostileFixture("backup-missing-tables.mdbB"), "جدول"},
        {databaseWith(dir.filePath("no-nahaee"), DbFile::Main, {"DROP TABLE nahaee"}), "«\u2068nahaee\u2069» را ندارد"},
        {databaseWith(dir.filePath("generated"), DbFile::Main, {kHugeColumn}), "ستون محاسبه شده"},
        {databaseWith(dir.filePath("settings"), DbFile::Settings, {}), "جدول"},
        {hostileFixture("xls-crashes-reader.xls"), "پايگاه داده نيست"},
    };
    for (const auto& c : refused) {
        // Taken before vetting, so that a check that wrote to the chosen file would show up below.
        const QByteArray before = bytesOf(c.path);
        const QString reason = vetting::sqliteFileProblem(c.path, Expected::MainDatabase);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonContains)))
            << c.path.toStdString() << ": " << reason.toStdString();
        EXPECT_EQ(bytesOf(c.path), before) << "the file is only read";
        // SQLite keeps its rollback journal under this name while it changes a file, so one left
        // here would point to a write.
        EXPECT_FALSE(QFile::exists(c.path + "-journal"));
    }
}

// The planted backups are refused and leave DBVELOR.mdb byte for byte as it was, still a database
// the program opens.
TEST(FileVetting, RestoreRefusesHostileBackupsAndKeepsTheDatabase)
{
    ProgramFolder folder;
    // One snapshot serves both rounds, as neither refused backup may change the database.
    const QByteArray before = bytesOf(folder.file(DbFile::Main));
    for (const char* name : {"backup-with-triggers.mdbB", "backup-missing-tables.mdbB"}) {
        const backup::RestoreResult result =
            backup::restoreMainDatabase(hostileFixture(name), folder.path(), backup::CopyHooks{});
        EXPECT_EQ(result.outcome, backup::RestoreOutcome::NotMainDatabase) << name;
        EXPECT_TRUE(result.detail.contains("نسخه پشتيبان پايگاه داده VELOR نيست")) << result.detail.toStdString();
        EXPECT_EQ(bytesOf(folder.file(DbFile::Main)), before) << name;
        // The staged copy must be gone after a refusal too, not only after a successful restore.
        EXPECT_FALSE(QFile::exists(restoreStagingPath(folder.path())));
    }
    // An empty text means that the database still passes as a main database after both attempts.
    EXPECT_EQ(backup::mainDatabaseProblem(folder.file(DbFile::Main)), QString());
}

// The copy is what is judged and what is installed: a chosen file changed once its bytes are
// copied changes neither.
TEST(FileVetting, RestoreJudgesTheCopyItInstallsNotTheFileChosen)
{
    QTemporaryDir dir;
    const QString hostile = dir.filePath("hostile.mdbB");
    // A copy of the fixture in the temporary folder, so the swapping below works on files of this
    // test alone.
    ASSERT_TRUE(QFile::copy(hostileFixture("backup-with-triggers.mdbB"), hostile));
    // The extra row sets this backup apart from the database already in the folder. The byte
    // comparison at the end can then tell an installed copy from an untouched database.
    const QString good = databaseWith(dir.filePath("good.mdbB"), DbFile::Main,
                                      {"INSERT INTO IDE (Code, FName) VALUES ('restored', 'x')"});
    // The swap is tried both ways. Judging the chosen file again after the copy would pass the
    // first case and refuse the second, the reverse of what is expected.
    const struct {
        QString copied, thenChosen;
        backup::RestoreOutcome outcome;
    } cases[] = {
        {hostile, good, backup::RestoreOutcome::NotMainDatabase},
        {good, hostile, backup::RestoreOutcome::Restored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.copied).fileName().toStdString());
        // A new folder for each case, since the second one really replaces the database.
        ProgramFolder folder;
        const QByteArray before = bytesOf(folder.file(DbFile::Main));
        const QString chosen = dir.filePath("chosen.mdbB");
        // QFile::copy does not overwrite, and the file from the previous case is still there.
        QFile::remove(chosen);
        ASSERT_TRUE(QFile::copy(c.copied, chosen));
        const qint64 size = QFileInfo(chosen).size();
        qint64 copied = 0;
        backup::CopyHooks hooks;
        hooks.afterBlock = [&](qint64 block) {
            copied += block;
            // The hook may be called for several blocks, so the swap waits until their sum reaches
            // the size of the file. By then each byte has been copied but the verdict is still to
            // come.
            if (copied != size)
                return;
            const QString changed = dir.filePath("changed");
            QFile::remove(changed);
            ASSERT_TRUE(QFile::copy(c.thenChosen, changed));
            // The old file is removed first because QFile::rename does not replace an existing
            // one. A failed ASSERT in here leaves only the lambda, not the test.
            ASSERT_TRUE(QFile::remove(chosen) && QFile::rename(changed, chosen));
        };
        const backup::RestoreResult result = backup::restoreMainDatabase(chosen, folder.path(), hooks);
        // Shows that the swap point was reached; without it a hook that never ran could let the
        // case pass untested.
        ASSERT_EQ(copied, size);
        EXPECT_EQ(result.outcome, c.outcome) << result.detail.toStdString();
        // A restored database must equal the file that was copied, not the one now standing at the
        // chosen path.
        EXPECT_EQ(bytesOf(folder.file(DbFile::Main)),
                  c.outcome == backup::RestoreOutcome::Restored ? bytesOf(c.copied) : before);
        EXPECT_FALSE(QFile::exists(restoreStagingPath(folder.path())));
    }
}

TEST(FileVetting, AnAnswerFileWithAComputedColumnIsRefusedBeforeAnyRead)
{
    ProgramFolder folder;
    QTemporaryDir dir;
    const QByteArray staging = bytesOf(folder.file(DbFile::Staging));
    // Reading the added column would build a text of 1,000,000,000 characters for each row, so the
    // refusal has to rest on the table's definition.
    const QString path = databaseWith(dir.filePath("big.VELOR"), DbFile::Staging, {kHugeColumn});
    const capture::AnswerFileLoad load = capture::loadAnswerFile(folder.path(), path, reader::readAnswerFile);
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(load.reason.contains("ستون محاسبه شده")) << load.reason.toStdString();
    // The staging database must keep its bytes when a load is refused.
    EXPECT_EQ(bytesOf(folder.file(DbFile::Staging)), staging);
}

// A writer that fails, with or without saying why, leaves the old file's bytes.
TEST(DurableFile, AFailedWriterLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.docx");
    const struct {
        const char* name;
        bool succeeds;
        QString reason;
    } cases[] = {
        {"fails with a reason", false, QStringLiteral("دليل نويسنده")},
        {"fails without a reason", false, QString()},
        {"succeeds", true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew in each round, so a case does not depend on what the one before it left. It
        // is closed before writeWhole so that its bytes are on disk and no open handle stands in
        // the way of replacing it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old bytes");
        old.close();
        QString error;
        const bool written = writeWhole(
            path,
            [&](QIODevice& out, QString* why) {
                // Bytes go out before the writer reports failure, so the old file survives only if
                // they were not written straight into it.
                out.write("new");
                *why = c.reason;
                return c.succeeds;
            },
            &error);
        EXPECT_EQ(written, c.succeeds);
        EXPECT_EQ(bytesOf(path), c.succeeds ? QByteArray("new") : QByteArray("old bytes"));
        if (!c.succeeds) {
            // A reason from the writer is passed on unchanged. Without one, writeWhole has to
            // supply its own message, and that must name the path.
            EXPECT_TRUE(c.reason.isEmpty() ? error.contains(path) : error == c.reason) << error.toStdString();
        }
        // Hidden files are listed too, because a temporary file whose name starts with a dot would
        // otherwise go unseen on Unix.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.docx"});
    }
}

TEST(DurableFile, StartUpLeftoversAreRemovedAndNothingElse)
{
    ProgramFolder folder;
    const QStringList leftovers = {".Logo.skn-a1B2c3", ".Logo.skn-a1B2c3-journal", "DBVELOR.mdb.restoring",
                                   "DBVELOR.mdb.restoring-journal"};
    // The last two are close to the leftovers: one begins the same way but has a longer ending,
    // the other has the very same name but lies in a subfolder, which the removal must not enter.
    const QStringList kept = {"Logo.skn", "DBVELOR.mdb", ".Logo.skn-notmine.txt", "Back/.Logo.skn-a1B2c3"};
    // Only the last two kept files are created here. The first two come with the folder, and
    // opening them for writing would wipe their contents.
    for (const QString& name : leftovers + QStringList{kept[2], kept[3]}) {
        QFile file(folder.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("x");
    }
    removeLeftovers(folder.path());
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(folder.file(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(folder.file(name))) << name.toStdString();
}

} // namespace
