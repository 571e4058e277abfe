// The automatic backup on a clock the tests set: when a copy is due, what is kept, and that nothing
// but its own finished copies is ever counted or removed.
#include "support/file_bytes.h"
#include "support/program_folder.h"
#include "support/shell_fixture.h"

#include "backup/automatic_backup.h"
#include "backup/backup.h"
#include "backup/backup_lock.h"
#include "backup/sealed_backup.h"
#include "storage/server_settings.h"

#include <QDir>
#include <QFile>

using namespace velor;
using namespace velor::testing;
using backup::AutomaticOutcome;
using backup::AutomaticTrigger;

namespace {

// The text carries no offset, so Qt takes it as local time, the same kind of time the tests build
// copy names from: "2026-12-14T09:00:00" leads to a copy named 2026-12-14-090000. Text that does
// not parse would give an invalid time without failing here.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Lists what the backup code itself takes for a finished copy, judged by name alone: a file counts
// when automaticBackupTime reads a valid time from it. Hidden files are asked for too, so a
// dot-named .partial would show up here if its name were ever accepted. A folder that does not
// exist yet gives an empty list.
QStringList copiesIn(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (backup::automaticBackupTime(name).isValid())
            names << name;
    return names;
}

// The connection closes on return, when `db` goes out of scope. Callers depend on that: the
// database has changed by the next run, and no connection from here is still open while it is
// copied.
void addCode(ProgramFolder& folder, const QString& code)
{
    auto db = folder.open(DbFile::Main);
    addExaminee(*db, code);
}

} // namespace

// Works on names only, without files. There are 348 daily names (1 January to 14 December) and one
// more for the last evening, 349 in all. Seven days, two weeks not already covered by them and
// eleven further months make 20 names to keep, which leaves 329 to remove.
TEST(AutomaticBackupRotation, KeepsSevenDaysFourWeeksAndTwelveMonths)
{
    QStringList names;
    for (QDate d(2026, 1, 1); d <= QDate(2026, 12, 14); d = d.addDays(1))
        names << backup::automaticBackupName(QDateTime(d, QTime(9, 0)));
    // A second copy on the last day (made at exit) and files the rotation must never touch.
    names << backup::automaticBackupName(QDateTime(QDate(2026, 12, 14), QTime(17, 30)))
          << QStringLiteral("VELORدر تاريخ1405.9.23 ساعت)9.00).mdbB") << QStringLiteral("notes.txt")
          << QStringLiteral("VELOR-auto-2026-13-01-090000.mdbB")
          << QStringLiteral(".VELOR-auto-2026-12-14-090000.mdbB.partial")
          << QStringLiteral("VELOR-auto-2026-12-14-090000.mdbB.Ab12Cd");
    const backup::RotationPlan plan = backup::planRotation(names);
    // The plan lists what it keeps from newest to oldest, so the expected names are built in that
    // order. A day is represented by its newest copy: for 14 December that is the one of 17:30,
    // which also fills the place of its week and of December.
    QStringList expected{"2026-12-14-173000"};
    for (int day = 13; day >= 8; --day)
        expected << QStringLiteral("2026-12-%1-090000").arg(day, 2, 10, QLatin1Char('0'));
    // Weeks 50 (its newest day, Sunday the 13th, is already kept), 49 and 48: Sundays the 6th and 29th.
    expected << "2026-12-06-090000"
             << "2026-11-30-090000"
             << "2026-11-29-090000";
    // December is covered by the 14th and November by the 30th, so ten months remain to make
    // twelve. Each is represented by its last day, the newest copy it has.
    for (const char* monthEnd : {"2026-10-31", "2026-09-30", "2026-08-31", "2026-07-31", "2026-06-30", "2026-05-31",
                                 "2026-04-30", "2026-03-31", "2026-02-28", "2026-01-31"})
        expected << QString::fromLatin1(monthEnd) + QStringLiteral("-090000");
    for (QString& e : expected)
        e = QStringLiteral("VELOR-auto-") + e + QStringLiteral(".mdbB");
    EXPECT_EQ(plan.keep, expected);
    EXPECT_EQ(plan.keep.size() + plan.remove.size(), 348 + 1);
    // The last five names are the foreign ones appended above. Being absent from `keep` is not
    // enough for them: they must be absent from `remove` as well, so that the plan says nothing
    // about them at all.
    for (const QString& other : names.mid(names.size() - 5)) {
        EXPECT_FALSE(plan.keep.contains(other)) << other.toStdString();
        EXPECT_FALSE(plan.remove.contains(other)) << other.toStdString();
    }
    EXPECT_TRUE(plan.remove.contains(QStringLiteral("VELOR-auto-2026-12-14-090000.mdbB")));
}

TEST(AutomaticBackupRotation, FewCopiesAreAllKept)
{
    // Each name is the newest of its own day and its own month, so neither can be displaced by the
    // other.
    const QStringList names{backup::automaticBackupName(at("2026-03-01T08:00:00")),
                            backup::automaticBackupName(at("2026-05-20T08:00:00"))};
    EXPECT_EQ(backup::planRotation(names).keep.size(), 2);
    EXPECT_TRUE(backup::planRotation(names).remove.isEmpty());
}

// A day's first start makes a checked copy; later starts that day and days without a change make none.
TEST(AutomaticBackup, OnceADayAndOnlyWhenSomethingChanged)
{
    ProgramFolder folder;
    addCode(folder, "1");
    const QString back = folder.file("Back");
    backup::AutomaticResult r =
        backup::runAutomaticBackup(folder.path(), at("2026-12-14T09:00:00"), AutomaticTrigger::Start);
    ASSERT_EQ(r.outcome, AutomaticOutcome::Made) << r.message.toStdString();
    EXPECT_EQ(copiesIn(back), QStringList({"VELOR-auto-2026-12-14-090000.mdbB"}));
    EXPECT_EQ(backup::mainDatabaseProblem(r.file), QString());
    // A result of zero after the mask means that neither the group nor other users may read the
    // copy, which holds the examinees' records.
    EXPECT_EQ(QFile::permissions(r.file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // The calendar day decides, not the hours since the last copy: the 14th was done at 09:00, so
    // a start at 15:00 has nothing to do.
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T15:00:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::NotDue);
    // The 15th is due, but the database is still what the last copy holds, so no second file
    // appears. Unchanged also settles the day, and the examinee added below is first copied on the
    // 16th.
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-15T09:00:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::Unchanged);
    EXPECT_EQ(copiesIn(back).size(), 1);
    addCode(folder, "2");
    r = backup::runAutomaticBackup(folder.path(), at("2026-12-15T11:00:00"), AutomaticTrigger::Start);
    EXPECT_EQ(r.outcome, AutomaticOutcome::NotDue); // the day was done, unchanged
    r = backup::runAutomaticBackup(folder.path(), at("2026-12-16T09:00:00"), AutomaticTrigger::Start);
    ASSERT_EQ(r.outcome, AutomaticOutcome::Made);
    EXPECT_EQ(copiesIn(back).size(), 2);
    // Restoring the newest copy and reading the codes back shows that it holds the examinee added
    // after the unchanged run, not just that a second file exists.
    ASSERT_TRUE(backup::restoreMainDatabase(r.file, folder.path(), {}).outcome == backup::RestoreOutcome::Restored);
    auto db = folder.open(DbFile::Main);
    EXPECT_EQ(examineeCodes(*db), QStringList({"1", "2"}));
}

TEST(AutomaticBackup, AtExitOnlyWhenChosenAndNeverWhenSwitchedOff)
{
    ProgramFolder folder;
    backup::AutomaticBackupSettings settings;
    QString error;
    // Settings that were never saved leave the copy at exit switched off, while the tests above
    // get their copies at start from the same defaults.
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T18:00:00"), AutomaticTrigger::Exit).outcome,
              AutomaticOutcome::Disabled);
    settings.atExit = true;
    ASSERT_TRUE(settings.save(folder.path(), &error));
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T18:00:00"), AutomaticTrigger::Exit).outcome,
              AutomaticOutcome::Made);
    settings.enabled = false;
    ASSERT_TRUE(settings.save(folder.path(), &error));
    // With a new day and a changed database a copy would be due, so Disabled can only come from
    // the switch. atExit is still true here, and `enabled` overrules it.
    addCode(folder, "5");
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-15T09:00:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::Disabled);
    EXPECT_EQ(copiesIn(folder.file("Back")).size(), 1);
}

// A failure says why, leaves the day undone, and the next start tries again.
TEST(AutomaticBackup, AFailureIsRetriedAtTheNextStart)
{
    ProgramFolder folder;
    // A regular file stands where the settings want a parent folder, so "not-a-folder/copies"
    // cannot be created and the run has to fail.
    writeFile(folder.file("not-a-folder"), "x");
    backup::AutomaticBackupSettings settings;
    settings.folder = folder.file("not-a-folder/copies");
    QString error;
    ASSERT_TRUE(settings.save(folder.path(), &error));
    const backup::AutomaticResult failed =
        backup::runAutomaticBackup(folder.path(), at("2026-12-14T09:00:00"), AutomaticTrigger::Start);
    EXPECT_EQ(failed.outcome, AutomaticOutcome::Failed);
    EXPECT_TRUE(backup::automaticFailureText(failed).contains(QStringLiteral("not-a-folder")))
        << backup::automaticFailureText(failed).toStdString();
    settings.folder = folder.file("copies");
    ASSERT_TRUE(settings.save(folder.path(), &error));
    // Same day, two hours later: Made rather than NotDue shows that the failed run did not count
    // as the day's copy.
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T11:00:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::Made);
    EXPECT_EQ(copiesIn(folder.file("copies")).size(), 1);
}

// Never two at once: while the backup window (or velor-cli) holds the lock, no copy is made and the
// day stays due.
TEST(AutomaticBackup, WaitsForABackupUnderWay)
{
    ProgramFolder folder;
    {
        // The lock is held only to the end of this block. The run five minutes later then finds it
        // free and makes the copy that Busy had left due.
        backup::BackupLock window(folder.path());
        ASSERT_TRUE(window.tryLock());
        EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T09:00:00"), AutomaticTrigger::Start).outcome,
                  AutomaticOutcome::Busy);
        EXPECT_TRUE(copiesIn(folder.file("Back")).isEmpty());
    }
    EXPECT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-14T09:05:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::Made);
}

// What a copy killed half-way leaves is no copy: it does not make the day look unchanged, and it is
// cleared; the user's own files in the folder are never touched, and old copies are rotated away.
TEST(AutomaticBackup, HalfFilesAreNotCopiesAndOnlyOwnCopiesRotate)
{
    ProgramFolder folder;
    const QString back = folder.file("Back");
    // This run creates the Back folder and leaves a record of a copy made. Its file is then
    // deleted and the database stays as it was, so the next day's run meets an unchanged database
    // with no finished copy of it.
    ASSERT_EQ(backup::runAutomaticBackup(folder.path(), at("2026-12-01T09:00:00"), AutomaticTrigger::Start).outcome,
              AutomaticOutcome::Made);
    QFile::remove(back + "/VELOR-auto-2026-12-01-090000.mdbB");
    writeFile(back + "/.VELOR-auto-2026-12-02-090000.mdbB.partial", "half");
    writeFile(back + "/VELOR-auto-2026-12-02-090000.mdbB.Xy12Zq", "half sealed");
    // It shares the .mdbB ending with the program's copies, so the ending alone must not be enough
    // for a file to be counted or rotated.
    writeFile(back + "/my own backup.mdbB", "mine");
    for (int month = 1; month <= 12; ++month) // 2025's monthly copies: older than the twelve months kept
        writeFile(back + QStringLiteral("/VELOR-auto-2025-%1-15-090000.mdbB").arg(month, 2, 10, QLatin1Char('0')),
                  "old");
    const backup::AutomaticResult r =
        backup::runAutomaticBackup(folder.path(), at("2026-12-02T09:00:00"), AutomaticTrigger::Start);
    ASSERT_EQ(r.outcome, AutomaticOutcome::Made) << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(back + "/.VELOR-auto-2026-12-02-090000.mdbB.partial"));
    EXPECT_FALSE(QFile::exists(back + "/VELOR-auto-2026-12-02-090000.mdbB.Xy12Zq"));
    EXPECT_TRUE(QFile::exists(back + "/my own backup.mdbB"));
    // This copy and eleven months of 2025 (February to December) make twelve months.
    EXPECT_EQ(r.removed, QStringList({"VELOR-auto-2025-01-15-090000.mdbB"}));
    // Months without a copy use up no place: January to November 2026 are empty, so the twelve
    // reach back to February 2025. Thirteen copies stood in the folder after the run's own was
    // added, and one was removed.
    EXPECT_EQ(copiesIn(back).size(), 12);
}

TEST(AutomaticBackup, SealsWithThePassphraseFileAndLeavesServerExamineesToTheServer)
{
    ProgramFolder folder;
    {
        auto db = folder.open(DbFile::Main);
        ASSERT_TRUE(db->insertRow(QStringLiteral("IDE"), {QStringLiteral("Code"), QStringLiteral("LName")},
                                  {QStringLiteral("3"), QStringLiteral("Quetzalwood")}));
    }
    // The file ends with a line break, yet the restore below succeeds with the passphrase without
    // it, so the break is no part of the passphrase.
    writeFile(folder.file("pass.txt"), "clinic passphrase\n");
    backup::AutomaticBackupSettings settings;
    settings.passphraseFile = folder.file("pass.txt");
    QString error;
    ASSERT_TRUE(settings.save(folder.path(), &error));
    const backup::AutomaticResult r =
        backup::runAutomaticBackup(folder.path(), at("2026-12-14T09:00:00"), AutomaticTrigger::Start);
    ASSERT_EQ(r.outcome, AutomaticOutcome::Made) << r.message.toStdString();
    EXPECT_TRUE(backup::isSealedBackup(r.file));
    QFile copy(r.file);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The surname inserted above is plain text in the database, so finding it in the copy's bytes
    // would mean that the content had not been sealed.
    EXPECT_FALSE(copy.readAll().contains("Quetzalwood"));
    EXPECT_EQ(backup::restoreSealedBackup(r.file, "clinic passphrase", folder.path(), {}).outcome,
              backup::RestoreOutcome::Restored);

    ServerSettings server;
    server.host = "db.clinic.lan";
    server.database = "velor";
    server.user = "reception";
    ASSERT_TRUE(writeServerSettings(folder.path(), server, &error));
    const backup::AutomaticResult onServer =
        backup::runAutomaticBackup(folder.path(), at("2026-12-15T09:00:00"), AutomaticTrigger::Start);
    // The 15th is a new day, so the server settings and not the day's earlier copy stop this run.
    // The message points to pg_dump instead, and the folder still holds the one copy of the 14th.
    EXPECT_EQ(onServer.outcome, AutomaticOutcome::OnServer);
    EXPECT_TRUE(onServer.message.contains("pg_dump"));
    EXPECT_EQ(copiesIn(folder.file("Back")).size(), 1);
}
