/*
 * Runs the built command line as a separate process and judges it by its exit status, its two
 * output streams and the files and database rows it leaves behind. Across the tests 0 means done,
 * 1 means refused or failed, 2 means bad use, and verify-release adds 3 for a genuine release that
 * is not newer. Tests that need a program folder take a temporary one laid out by the program's
 * own install command, through the CliFolder fixture. Where rows must be prepared or inspected the
 * test opens the database itself, and a connection used for preparing is closed before the command
 * starts. Failures such as a full disk are produced for real, on a tiny file system, and those
 * tests are skipped where it cannot be mounted.
 */
#include "content/inventory_content.h"
#include "storage/database.h"
#include "support/irregular_files.h"
#include "support/small_disk.h"
#include "update/release_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two streams are kept apart so that a test can tell a result from a complaint: scripts read
// out, while refusals are expected in err.
struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

// Blocks until the command has ended, then decodes both streams as UTF-8, since messages and names
// are Persian. QProcess buffers the output while it waits, so a long JSON result does not stall
// the child on a full pipe.
CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELOR_CLI), arguments);
    // The limit is in milliseconds, so a command gets two minutes.
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CliJalali, PrintsTheDateTextAlone)
{
    // 2024-03-20 is the Persian new year, so it must give the first day of 1403, where an error of
    // one day would show as the last day of 1402. The other two rows cover the spelled-out weekday
    // and month of format 3 and the dotted form of format 4.
    const struct {
        QStringList args;
        const char* line;
    } cases[] = {
        {{"jalali", "2024-03-20"}, "1403/01/01\n"},
        {{"jalali", "2000-12-31", "--format", "3"}, "يکشنبه 11 دي 1379\n"},
        {{"jalali", "1990-01-01", "--format", "4"}, "1368.10.11\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The whole output is compared, newline included, so a label or a second line would fail
        // the test. A script can take the text as it is.
        EXPECT_EQ(run.out, QString::fromUtf8(c.line)) << c.args.join(' ').toStdString();
    }
    // Month 13 with day 40 has the right shape but is no date; it counts as bad use, the same
    // status as an unknown command.
    EXPECT_EQ(runCli({"jalali", "2024-13-40"}).exitCode, 2);
    EXPECT_EQ(runCli({"no-such-command"}).exitCode, 2);
}

TEST(CliInstall, CreatesOnlyWhatIsMissing)
{
    QTemporaryDir dir;
    const CliRun first = runCli({"--program-folder", dir.path(), "install"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("DBVELOR.mdb"));
    // The same folder again: everything the first run made is in place, so the count of created
    // items has to drop to 0.
    const CliRun second = runCli({"--program-folder", dir.path(), "install"});
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(": 0 created")) << second.out.toStdString();
}

// The mode bits of a file or folder, without the type.
mode_t modeOf(const QString& path)
{
    // The mask keeps the permission bits and drops the file type. A path that cannot be examined
    // gives 0, which equals neither 0600 nor 0700, so a missing file fails the comparison instead
    // of passing unnoticed.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Examinee data is health data: what the program creates is its owner's alone, even when it is
// started with a umask that would let every account read it.
TEST(CliInstall, WhatTheProgramCreatesIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    // A child process inherits the umask, so it is set here for both runs. With 022 a file created
    // with the usual default mode would come out as 0644 and a folder as 0755. It is put back
    // before the first assertion, because a failed ASSERT leaves the test at once and would carry
    // 022 into later tests.
    const mode_t saved = ::umask(022);
    const CliRun install = runCli({"--program-folder", dir.path(), "install"});
    // No examinee is registered yet. The CSV must be written all the same, as its mode is checked
    // below with the installed files.
    const CliRun batch = runCli({"--program-folder", dir.path(), "batch-score", "--csv", dir.filePath("scores.csv")});
    ::umask(saved);
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    for (const char* file : {"DBVELOR.mdb", "velordd.adz", "dasm.skn", "Them.skn", "Logo.skn", "scores.csv"})
        EXPECT_EQ(modeOf(dir.filePath(file)), mode_t(0600)) << file;
    // A folder needs the execute bit to be entered, hence 0700 here and 0600 for the files.
    EXPECT_EQ(modeOf(dir.filePath("Back")), mode_t(0700));
}

// A program folder laid out by the command line itself.
class CliFolder : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // was only half installed.
    void SetUp() override { ASSERT_EQ(runCli({"--program-folder", dir.path(), "install"}).exitCode, 0); }
    // Puts the fixture's folder in front of the command, so a test names just the command and its
    // own options.
    CliRun cli(QStringList args) { return runCli(QStringList{"--program-folder", dir.path()} + args); }
    // Each test gets a fixture object of its own and with it a fresh folder, which is deleted with
    // all its contents when the object goes. Tests therefore share no rows or files.
    QTemporaryDir dir;
};

// Yes to every item keyed true on 2B, D and CC, no to all others.
QString depressedAnswers()
{
    // One character for each of the 175 items: '1' is no, '2' is yes, and '0', used by a test
    // below, leaves the item unanswered.
    QString answers(175, u'1');
    for (const velor::KeyEntry& e : velor::InventoryContent::builtIn().key) {
        // Items count from 1 and the string from 0, so item 5 is answers[4]. An item keyed true on
        // several of these scales is simply set to '2' again, and entries keyed false leave the
        // answer at '1'.
        if ((e.scale == "2B" || e.scale == "D" || e.scale == "CC") && e.keyed)
            answers[e.item - 1] = u'2';
    }
    return answers;
}

// Output that is no JSON object gives an empty object here. Lookups in it then yield undefined
// values, so the caller's expectations fail instead of the test crashing.
QJsonObject json(const CliRun& run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// Scores answers given on the command line and checks the shape of the JSON a script would read.
// The answers favour 2B, D and CC, so the result has a known direction without pinning every
// number.
TEST_F(CliFolder, ScoreAnswersReportsEveryStageAsJson)
{
    QString answers = depressedAnswers();
    // Index 4 is item 5. This one blank produces the count of 1, the list " 5  " with its padding,
    // and the waiting message expected below.
    answers[4] = u'0';
    const CliRun run = cli({"score-answers", "--answers", answers, "--gender", "زن", "--age", "40", "--marital",
                            "متأهل", "--education", "ديپلم", "--inpatient", "غير بستري", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = json(run);
    EXPECT_EQ(o["unanswered"].toInt(), 1);
    EXPECT_EQ(o["unansweredList"].toString(), " 5  ");
    const QJsonObject stages = o["stages"].toObject();
    // Each stage is an array of 27 values in a fixed scale order, which is why a scale can be
    // picked by its index afterwards.
    for (const char* stage : {"BRA", "BRx", "BR12X", "BRad", "BRI", "BRdc", "BRdd", "BRN"})
        EXPECT_EQ(stages[stage].toArray().size(), 27) << stage;
    // Index 25 is the scale CC, one of the three the answers were built to raise. BRN is the stage
    // whose values are stored as final scores, as the comparison with nahaee in a later test
    // shows.
    EXPECT_GT(stages["BRN"].toArray()[25].toDouble(), 84); // CC
    EXPECT_EQ(o["raw"].toObject()["V"].toDouble(), 0);
    EXPECT_TRUE(o["personalityCode"].toString().contains("2B"));
    EXPECT_TRUE(o["interpretation"].toString().contains("\r\n"));
    const QJsonArray messages = o["messages"].toArray();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0].toObject()["kind"].toString(), "waiting"); // the unanswered list
    EXPECT_TRUE(o["xParts"].toObject().contains("total"));

    // A gender with a trailing blank is not male, and nothing was stored.
    const CliRun padded = cli({"score-answers", "--answers", answers, "--gender", "مرد ", "--age", "40", "--json"});
    // The reference for the padded gender: the same answers and age, with the female text spelled
    // exactly.
    const CliRun female = cli({"score-answers", "--answers", answers, "--gender", "زن", "--age", "40", "--json"});
    // Equal BRA stages show that the padded text took the same path as the female one. Trimming
    // the gender somewhere on the way would make it male and break this.
    EXPECT_EQ(json(padded)["stages"].toObject()["BRA"], json(female)["stages"].toObject()["BRA"]);
    // Two characters instead of 175: an answer string of the wrong length is bad use, not a short
    // protocol with the rest left blank.
    EXPECT_EQ(cli({"score-answers", "--answers", "12"}).exitCode, 2);
}

// A script registers, stores answers and scores as the windows do, with their refusals.
TEST_F(CliFolder, RegisterAndStoreAnswersAsTheWindowsDo)
{
    // Options and values alternate, and each value to be changed below occurs once, so a test can
    // find it with indexOf and replace it without counting positions.
    const QStringList person{"--first-name", "مريم",      "--last-name", "احمدي", "--gender",    "زن",
                             "--age",        "34",        "--marital",   "مجرد",  "--education", "ليسانس",
                             "--inpatient",  "غير بستري", "--group",     "A"};
    // The leading zeros matter: codes are text, and later steps check that "007" is not taken for
    // "7".
    const CliRun registered = cli(QStringList{"register", "--code", "007"} + person);
    ASSERT_EQ(registered.exitCode, 0) << registered.err.toStdString();
    // The code is taken now; an age that is no number is refused before anything is stored.
    EXPECT_EQ(cli(QStringList{"register", "--code", "007"} + person).exitCode, 1);
    QStringList badAge = person;
    // Only the value after --age changes. The word replaces the number, so the refusal can come
    // from nothing else in the list.
    badAge[badAge.indexOf("34")] = "سي";
    // Code 8 is still free, so a taken code cannot be the reason for this refusal.
    const CliRun refused = cli(QStringList{"register", "--code", "8"} + badAge);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    // The panel offers its lists only; a text outside them would score as no inpatient category.
    QStringList outpatient = person;
    outpatient[outpatient.indexOf("غير بستري")] = "سرپايي";
    const CliRun unlisted = cli(QStringList{"register", "--code", "8"} + outpatient);
    // A text outside a fixed list is bad use and gives 2, unlike the age above, which is refused
    // with 1 when the registration is checked.
    EXPECT_EQ(unlisted.exitCode, 2);
    // The message must contain an accepted text, so that whoever writes the script sees what to
    // pass.
    EXPECT_TRUE(unlisted.err.contains("غير بستري")) << unlisted.err.toStdString();
    // This also proves that neither refused registration left a row behind: had one been stored,
    // code 8 would exist and the answers would be taken.
    EXPECT_EQ(cli({"store-answers", "8", "--answers", depressedAnswers()}).exitCode, 1); // never registered

    const QString answers = depressedAnswers();
    const CliRun stored = cli({"store-answers", "007", "--answers", answers});
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    // The codes are compared as text. If they were read as numbers, these answers would land on
    // the examinee stored as "007".
    EXPECT_EQ(cli({"store-answers", "7", "--answers", answers}).exitCode, 1); // "007" is not "7"
    EXPECT_EQ(cli({"store-answers", "007", "--answers", "12"}).exitCode, 2);

    // The stored protocol scores exactly as the same answers given on the command line.
    const CliRun fromFile = cli({"score", "007", "--json"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    // Age, gender and the other details repeat those registered above. They have to match, or the
    // two results could differ for a reason other than storage.
    const CliRun given = cli({"score-answers", "--answers", answers, "--gender", "زن", "--age", "34", "--marital",
                              "مجرد", "--education", "ليسانس", "--inpatient", "غير بستري", "--json"});
    // Comparing all stages, and the raw scores below, covers the whole path through the database:
    // an answer shifted by one item on storing or reading would show up here.
    EXPECT_EQ(json(fromFile)["stages"], json(given)["stages"]);
    EXPECT_EQ(json(fromFile)["raw"], json(given)["raw"]);
}

// Follows two examinees from rows in the database to final scores, once singly and once in a
// batch, then reads the CSV and the stored table. The rows are inserted directly, so scoring is
// tested apart from register and store-answers.
TEST_F(CliFolder, ScoreAndBatchScoreStoreFinalScores)
{
    {
        QString error;
        // The enclosing block closes this connection before the command line opens the same file.
        auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
        ASSERT_TRUE(db);
        for (const char* code : {"007", "8"}) {
            ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition, \"Group\") "
                                 "VALUES (?, 'سارا', 'احمدي', 'زن', '35', 'مجرد', 'ديپلم', 'غير بستري', 'B')",
                                 {QString(code)}));
            // Answers are split over two tables, items 1 to 100 in Answer and 101 to 175 in B2,
            // each with its own Code. Names, placeholders and values grow together, so every
            // column has its placeholder and its value.
            QVariantList values{QString(code)};
            QStringList names{"Code"}, marks{"?"};
            for (int i = 1; i <= 100; ++i) {
                // The columns are named by number, and SQL would read a bare 1 as a value. The
                // double quotes make it a column name.
                names << QString("\"%1\"").arg(i);
                marks << "?";
                values << QString(depressedAnswers()[i - 1]);
            }
            ASSERT_TRUE(
                db->exec(QString("INSERT INTO Answer (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values));
            // The three lists are started anew for the second table; otherwise its INSERT would
            // still carry the columns of the first.
            values = {QString(code)};
            names = {"Code"};
            marks = {"?"};
            for (int i = 101; i <= 175; ++i) {
                names << QString("\"%1\"").arg(i);
                marks << "?";
                // The index still runs over the whole protocol: item 101 is character 100, not
                // character 0 of a second string.
                values << QString(depressedAnswers()[i - 1]);
            }
            ASSERT_TRUE(
                db->exec(QString("INSERT INTO B2 (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values));
        }
    }
    // Scores 007 before the batch does, so the batch meets one examinee with a final score and one
    // without. The row count at the end depends on this.
    const CliRun one = cli({"score", "007", "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(json(one)["verdict"].toString(), "گزارش معتبر مي باشد");
    EXPECT_EQ(cli({"score", "7"}).exitCode, 1);                   // 007 is not 7
    EXPECT_EQ(cli({"score", QStringLiteral("۰۰۷")}).exitCode, 0); // Persian digits are read as digits

    const QString csvPath = dir.filePath("scores.csv");
    const CliRun batch = cli({"batch-score", "--csv", csvPath});
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    // Both are counted, including the one already scored: the batch scores again rather than
    // skipping.
    EXPECT_TRUE(batch.out.contains("scored 2 examinees"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Persian text. The three bytes are cut off before the rows are read.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The last row ends in a line break too, which would leave an empty piece after splitting.
    // With that skipped, a header and two examinees make 3 rows.
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(R"("Code","FName","LName","Jens","Sen","Taahol","Tahsil","admition","Group",)"
                                   R"("Date","unanswered","raw X",)"))
        << rows[0].toStdString();
    // The quoted code keeps its zeros, and the empty field after the group is the date, which was
    // not set on insertion.
    EXPECT_TRUE(rows[1].startsWith(R"("007","سارا","احمدي","زن","35","مجرد","ديپلم","غير بستري","B","",)"))
        << rows[1].toStdString();

    QString error;
    auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
    velor::TableView scores(*db, "nahaee");
    EXPECT_EQ(scores.count(), 2); // the row of 007 was updated, not added again
    scores.filter("Code", "007");
    // Index 25 of BRN is CC again. What the single run reported and what the table holds after the
    // batch must agree, so both commands store the same result.
    EXPECT_EQ(scores.text("CC"), QString::number(json(one)["stages"].toObject()["BRN"].toArray()[25].toInt()));
}

// A batch is all or nothing. Storing half of it would leave a table in which new and old scores
// cannot be told apart.
TEST_F(CliFolder, BatchScoreStoresNothingWhenAWriteFails)
{
    QString error;
    auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
    ASSERT_TRUE(db);
    // Three examinees without any answers rows: the scores to be written are of no interest here,
    // just whether they stay.
    for (const char* code : {"1", "2", "3"}) {
        ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, Jens, Sen, Taahol, Tahsil, admition) "
                             "VALUES (?, 'زن', '30', 'مجرد', 'ديپلم', 'غير بستري')",
                             {QString(code)}));
    }
    // The third row cannot be written: the two before it must not stay either.
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON nahaee WHEN NEW.Code = '3' "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Closes the connection before the command line writes to the same database.
    db.reset();
    const CliRun batch = cli({"batch-score"});
    EXPECT_EQ(batch.exitCode, 1);
    // The text raised by the trigger has to reach the user, so the reason of a failed write is not
    // lost on the way.
    EXPECT_TRUE(batch.err.contains("disk full")) << batch.err.toStdString();
    db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
    velor::TableView scores(*db, "nahaee");
    // If each row were committed by itself, 1 and 2 would still be here and the count would be 2.
    EXPECT_EQ(scores.count(), 0);
}

// The CSV goes to a 16 KiB file system of its own (a tmpfs in a private mount namespace), which
// fills up long before the last row: no score may be stored and no CSV, not even a part, left.
TEST_F(CliFolder, BatchScoreOnAFullDiskStoresNothingAndLeavesNoCsv)
{
    {
        QString error;
        auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
        ASSERT_TRUE(db);
        // 16 KiB shared by 120 rows leaves about 136 bytes for each, far less than a row takes
        // with its quoted details and all its scores.
        for (int code = 1; code <= 120; ++code) {
            ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition) "
                                 "VALUES (?, 'سارا', 'احمدي', 'زن', '30', 'مجرد', 'ديپلم', 'غير بستري')",
                                 {QString::number(code)}));
        }
        // Examinee 1 already has a final score. A batch that stored anything would change this row
        // as well as add new ones, so the comparison below covers updates too.
        ASSERT_TRUE(db->exec("INSERT INTO nahaee (Code, x) VALUES ('1', 'before')"));
    }
    QFile main(dir.filePath("DBVELOR.mdb"));
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    // The file is compared byte for byte afterwards, which also catches changes that a count of
    // rows would miss.
    const QByteArray before = main.readAll();
    main.close();

    QTemporaryDir mountPoint;
    QProcess process;
    // An ordinary account mounts in a user namespace of its own; root needs none.
    const QStringList asMounter = ::geteuid() == 0 ? QStringList() : QStringList{"-r"};
    // With sh -c the first argument after the script becomes $0, here the mount point, and the
    // rest become "$@", here the whole command. The mount exists only inside this namespace, so
    // the script must list what is left before it exits; afterwards the test would see an empty
    // folder in any case. The command's status is saved in rc first, since echo would replace it.
    process.start("unshare",
                  asMounter + QStringList{"-m", "--propagation", "private", "sh", "-c",
                                          "mount -t tmpfs -o size=16k tmpfs \"$0\" || exit 99; "
                                          "\"$@\"; rc=$?; echo \"left: $(ls -A \"$0\")\"; exit $rc",
                                          mountPoint.path(), QStringLiteral(VELOR_CLI), "--program-folder", dir.path(),
                                          "batch-score", "--csv", mountPoint.filePath("scores.csv")});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Status 99 is the script's own sign that mounting failed, and FailedToStart means there is no
    // unshare. Neither says anything about the program, so the test is skipped.
    if (process.exitCode() == 99 || process.error() == QProcess::FailedToStart)
        GTEST_SKIP() << "no private tmpfs on this machine: " << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains("هيچ نمره اي ذخيره نشد")) << err.toStdString();
    // ls -A lists hidden files too, so a temporary file with a leading dot would also show after
    // "left: ".
    EXPECT_TRUE(out.contains("left: \n") || out.endsWith("left: ")) << out.toStdString();
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    // Equal bytes mean that no score was stored and that the earlier row of examinee 1 still reads
    // 'before'.
    EXPECT_EQ(main.readAll(), before);
}

// check-file runs the windows' isolated reader and says what the window would do.
TEST(CliCheckFile, TellsWhatTheWindowWouldDo)
{
    QTemporaryDir dir;
    const QString fixtures = QStringLiteral(VELOR_TEST_FIXTURES);
    // Each row gives the expected status, the kind that is recognised and a part of the message.
    // The refused files still have a kind: the check finds out what a file is before it judges the
    // content.
    const struct {
        QString path;
        int exitCode;
        const char* kind;
        const char* message;
    } cases[] = {
        {fixtures + "/hostile/xls-crashes-reader.xls", 1, "workbook", "[Error A4] اين فايل دستكاري شده"},
        {fixtures + "/hostile/backup-with-triggers.mdbB", 1, "backup", "تريگر"},
        {fixtures + "/hostile/backup-missing-tables.mdbB", 1, "backup", "را ندارد"},
        {fixtures + "/../capture/fixtures/answers.xls", 0, "workbook", "[پيام] داده ها با موفقيت وارد سيستم شدند"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({"check-file", c.path});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.path.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("kind: ") + c.kind)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.message))) << run.out.toStdString();
    }
    // The accepted workbook once more, as JSON: a script gets the outcome as a fixed word and the
    // answers themselves, one for each of the 175 items.
    const CliRun read = runCli({"check-file", fixtures + "/../capture/fixtures/answers.xls", "--json"});
    const QJsonObject verdict = QJsonDocument::fromJson(read.out.toUtf8()).object();
    EXPECT_EQ(verdict["outcome"].toString(), "read");
    EXPECT_EQ(verdict["answers"].toArray().size(), 175);
}

// check-file tells a file's kind from its first bytes: a FIFO would hold it for ever. Anything but
// a regular file is refused before it is opened, with a Persian reason and exit status 1.
TEST(CliCheckFile, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    // The entries made here carry file extensions like those of ordinary data files, so the
    // refusal must come from the type of the file and not from its name.
    const QString fifo = dir.filePath("x.mdbB");
    ASSERT_TRUE(velor::testing::makeFifo(fifo));
    // The link is expected to be refused as a FIFO, so the check has to look at the target; seen
    // as a mere link it would be opened and waited for.
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link.xlsx")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.VELOR"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "FIFO"},
                 {dir.filePath("link.xlsx"), "FIFO"},
                 {dir.filePath("folder.VELOR"), "پوشه"},
                 {"/dev/null", "دستگاه"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Set up before the command starts, so that a command stuck on the FIFO is noticed and the
        // test can say so instead of just running into the time limit.
        velor::testing::FifoWatchdog watchdog(fifo);
        const CliRun run = runCli({"check-file", c.path});
        EXPECT_FALSE(watchdog.fired()) << "check-file waited on the FIFO";
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        // A stated kind makes looking at the first bytes needless, yet the type of the file must
        // still be checked. The name hides the json() helper in this scope, which is why the
        // output is parsed by hand below.
        const CliRun json = runCli({"check-file", c.path, "--kind", "backup", "--json"});
        EXPECT_EQ(json.exitCode, 1);
        EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object()["outcome"].toString(), "refused");
    }
}

// A restore killed half-way leaves its copy in the folder; the command line clears it at its start
// as the window program does, but never while a running copy holds the folder (its restore may be
// under way).
TEST_F(CliFolder, ClearsWhatAKilledRestoreLeftUnlessTheProgramRuns)
{
    // The half-written database copy, its journal, and a temporary file of a skin with a random
    // ending. The names have to follow the patterns the program uses, or the cleaning would
    // rightly pass them by.
    const QStringList leftovers = {"DBVELOR.mdb.restoring", "DBVELOR.mdb.restoring-journal", ".Logo.skn-a1B2c3"};
    const auto leave = [&] {
        for (const QString& name : leftovers) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
    };
    // Returns the names in the order of the list above, so the result can be compared with it
    // directly.
    const auto present = [&] {
        QStringList names;
        for (const QString& name : leftovers) {
            if (QFile::exists(dir.filePath(name)))
                names << name;
        }
        return names;
    };
    leave();
    {
        // A running copy holds the folder's lock (here this process, as the window program would).
        QLockFile running(dir.filePath("velor.lock"));
        // A wait of 0 fails at once if the lock is taken. The lock has to be held by this process
        // before the command starts, as its presence is what the command goes by.
        ASSERT_TRUE(running.tryLock(0));
        // Any command will do, because the cleaning belongs to the start. The date conversion
        // needs nothing from the folder, and it has to succeed even while the folder is held.
        EXPECT_EQ(cli({"jalali", "2024-03-20"}).exitCode, 0);
        EXPECT_EQ(present(), leftovers);
    }
    // The end of the block released the lock, so the same command now clears the folder.
    EXPECT_EQ(cli({"jalali", "2024-03-20"}).exitCode, 0);
    EXPECT_EQ(present(), QStringList());
    // The database shares the beginning of its name with two of the leftovers and must survive the
    // cleaning.
    EXPECT_TRUE(QFile::exists(dir.filePath("DBVELOR.mdb")));
    // The command must not leave a lock file of its own behind either.
    EXPECT_FALSE(QFile::exists(dir.filePath("velor.lock")));
}

// A full disk during a restore is said as such, naming the file, not as "Unknown error".
TEST_F(CliFolder, RestoreOnAFullDiskSaysSo)
{
    {
        QString error;
        auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
        ASSERT_TRUE(db);
        // The rows are there for their bulk: the database has to grow well beyond the space that
        // will be left on the small disk.
        for (int code = 1; code <= 400; ++code) {
            ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition) "
                                 "VALUES (?, 'سارا', 'احمدي', 'زن', '30', 'مجرد', 'ديپلم', 'غير بستري')",
                                 {QString::number(code)}));
        }
    }
    // The backup lies outside the program folder, so it is neither copied to the small disk nor
    // takes space there.
    QTemporaryDir elsewhere;
    const QString backupFile = elsewhere.filePath("full.mdbB");
    ASSERT_TRUE(QFile::copy(dir.filePath("DBVELOR.mdb"), backupFile));
    // More than twice the 64 KiB left free below. Should the rows ever take less room, this fails
    // clearly instead of letting the restore succeed.
    ASSERT_GT(QFileInfo(backupFile).size(), 128 * 1024);
    QTemporaryDir mountPoint;
    const QString folder = mountPoint.filePath("folder");
    // The program folder on the small disk, with some 64 KiB left: enough for the locks, not for the copy.
    const QString setup = QStringLiteral("cp -a '%1' \"$0/folder\" || exit 98; "
                                         "dd if=/dev/zero of=\"$0/spare\" bs=4096 count=16 2>/dev/null; "
                                         "dd if=/dev/zero of=\"$0/fill\" bs=4096 2>/dev/null; rm -f \"$0/spare\"")
                              .arg(dir.path());
    // The setup reserves 16 blocks of 4096 bytes, 65536 in all, lets a second file take everything
    // else and then deletes the reserve. Filling first and freeing afterwards gives the same free
    // space however large the copied folder is. Its status 98 marks a copy that failed.
    const velor::testing::SmallDiskRun run = velor::testing::runOnSmallDisk(
        mountPoint.path(), "32m", setup,
        {QStringLiteral(VELOR_CLI), "--program-folder", folder, "restore", "--yes", backupFile});
    if (!run.mounted)
        GTEST_SKIP() << "no private tmpfs on this machine: " << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("ديسک پر است")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("DBVELOR.mdb")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Unknown error")) << run.err.toStdString();
}

// The first half pins the sizes of the built-in scoring data, so an entry lost or doubled by an
// edit is noticed. The second checks the installed files against what the program expects.
TEST_F(CliFolder, ShowDataAndCheckData)
{
    const CliRun show = cli({"show-data", "--json"});
    ASSERT_EQ(show.exitCode, 0);
    const QJsonObject data = json(show);
    // The counts are those of the whole tables: a deliberate change of the data has to be followed
    // here.
    EXPECT_EQ(data["key"].toArray().size(), 440);
    EXPECT_EQ(data["xTable"].toArray().size(), 30);
    EXPECT_EQ(data["norms"].toObject()["male"].toObject().size(), 34);
    EXPECT_TRUE(data["norms"].toObject()["female"].toObject()["0"].toObject().contains("2a"));
    EXPECT_EQ(data["paragraphs"].toObject().size(), 24);

    const CliRun sound = cli({"check-data"});
    EXPECT_EQ(sound.exitCode, 0) << sound.out.toStdString();
    // The sound folder is checked before this on purpose; it shows that the later failure comes
    // from the removed file alone.
    QFile::remove(dir.filePath("Them.skn"));
    const CliRun broken = cli({"check-data"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.out.contains("Them.skn")) << broken.out.toStdString();
}

} // namespace

// Takes a release the way a publisher does: make a key, sign an installer, then check the manifest
// with the code the program itself uses. Both commands handle the secret key, so their output is
// searched for it.
TEST(CliRelease, KeygenAndSignReleaseMakeASignatureTheProgramAccepts)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("publisher.key"));
    const CliRun made = runCli({"keygen", "--key", key});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    // Trimmed because the search for the key in the output below must not depend on a line end in
    // the file.
    const QByteArray secret = keyFile.readAll().trimmed();
    // No right for the group or for others may be set. The comparison with an empty set covers all
    // four bits at once.
    EXPECT_EQ(keyFile.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The public key is derived from the stored secret instead of being taken from the output, so
    // the next expectation proves that the printed key belongs to the file.
    const QByteArray publicKey = velor::update::publicKeyOf(secret);
    ASSERT_FALSE(publicKey.isEmpty());
    EXPECT_TRUE(made.out.contains(QString::fromLatin1(publicKey)));
    EXPECT_FALSE(made.out.contains(QString::fromLatin1(secret)) || made.err.contains(QString::fromLatin1(secret)));

    // A second keygen never replaces the key a publisher holds.
    const CliRun again = runCli({"keygen", "--key", key});
    EXPECT_EQ(again.exitCode, 1);
    QFile unchanged(key);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    // The status alone would not do: a command could report failure after it had already
    // overwritten the file.
    EXPECT_EQ(unchanged.readAll().trimmed(), secret);

    const QString installer = dir.filePath(QStringLiteral("velor_3.14_amd64.deb"));
    QFile file(installer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'v'));
    // Closed before signing, since bytes still in the buffer would be missing from the file the
    // command reads.
    file.close();
    // Versions are whole numbers here: 3.14 is passed as 314, and the dotted form is refused
    // further down.
    const CliRun signedRun = runCli({"sign-release", "--key", key, "--version", "314", installer});
    ASSERT_EQ(signedRun.exitCode, 0) << signedRun.err.toStdString();
    EXPECT_FALSE(signedRun.out.contains(QString::fromLatin1(secret)) ||
                 signedRun.err.contains(QString::fromLatin1(secret)));
    // Signing with another key is allowed and succeeds, but the publisher is warned, because
    // programs in use would not accept the result.
    EXPECT_TRUE(signedRun.err.contains("not the one built into")) << "a fresh key is not the built-in one";
    QFile manifest(installer + ".manifest");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QByteArray manifestText = manifest.readAll();
    // Published under the name the program downloads it as.
    const QString published = dir.filePath(QStringLiteral("velor_amd64.deb"));
    ASSERT_TRUE(QFile::copy(installer, published));
    velor::update::ReleaseManifest said;
    // Checked as a program at 313 would do it, so 314 is newer. The copy has the same bytes as the
    // signed installer but the download name.
    EXPECT_EQ(velor::update::verifyRelease(published, manifestText, publicKey, 313, &said),
              velor::update::ReleaseCheck::Valid);
    EXPECT_EQ(said.version, 314);
    // The same bytes under the installer's own name are refused: the manifest covers the name as
    // well as the content. Signing names the file velor_amd64.deb, without the version.
    EXPECT_EQ(velor::update::verifyRelease(installer, manifestText, publicKey, 313),
              velor::update::ReleaseCheck::OtherFile);

    // Missing or malformed options give 2. Options that are well formed but cannot be carried out,
    // such as a name with a slash, a file that is no key, or a file that does not exist, give 1.
    const struct {
        QStringList args;
        int exitCode;
    } refused[] = {
        {{"sign-release", installer}, 2},
        {{"sign-release", "--key", key, "--version", "3.14", installer}, 2},
        {{"sign-release", "--key", key, "--version", "-1", installer}, 2},
        {{"sign-release", "--key", key, "--name", "a/b.deb", installer}, 1},
        {{"sign-release", "--key", installer, installer}, 1}, // not a key file
        {{"sign-release", "--key", dir.filePath("none.key"), installer}, 1},
        {{"sign-release", "--key", key, dir.filePath("none.exe")}, 1},
    };
    for (const auto& r : refused) {
        // The manifest of the successful run, or of an earlier row, would otherwise still lie
        // there and hide whether this run wrote one.
        QFile::remove(installer + ".manifest");
        EXPECT_EQ(runCli(r.args).exitCode, r.exitCode) << r.args.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(installer + ".manifest"));
    }
}

// Calls verify-release on one package with several manifests and keys. A script must be able to
// tell the outcomes apart by status, so an old but genuine release has its own, different from a
// refusal.
TEST(CliRelease, VerifyReleaseTellsAGenuineNewerReleaseFromEverythingElse)
{
    QTemporaryDir dir;
    // Made in this process, so the test knows both halves of the pair without reading the output
    // of keygen.
    const velor::update::ReleaseKeyPair keys = velor::update::generateReleaseKeys();
    const QString key = dir.filePath(QStringLiteral("publisher.key"));
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(keys.secretKey);
    keyFile.close();
    // The file is closed when the lambda ends, so its bytes are on disk before the path is used.
    // EXPECT is needed here because ASSERT returns without a value, which a lambda that returns a
    // path cannot do.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QString package = write(QStringLiteral("velor_amd64.deb"), QByteArray(7000, 'p'));
    // The command writes the manifest beside the signed file, so one meant for another name is
    // moved there afterwards. QFile::rename does not overwrite, hence the removal first.
    const auto sign = [&](const QString& file, const char* version, const QString& out) {
        const CliRun run = runCli({"sign-release", "--key", key, "--version", version, file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        if (out != file + ".manifest") {
            QFile::remove(out);
            EXPECT_TRUE(QFile::rename(file + ".manifest", out));
        }
        return out;
    };
    // Signed before the newer one: both pass through the same default name, and in the other order
    // this call would overwrite the manifest of 999 and move it away.
    const QString old = sign(package, "313", dir.filePath(QStringLiteral("old.manifest")));
    const QString manifest = sign(package, "999", package + ".manifest");
    QDir().mkpath(dir.filePath(QStringLiteral("changed")));
    // 6999 bytes and one more make 7000 again, and the subfolder keeps the file name. Size and
    // name match the manifest, so only the check of the content can tell the difference.
    const QString changedPackage = write(QStringLiteral("changed/velor_amd64.deb"), QByteArray(6999, 'p') + 'q');
    const QString junk = write(QStringLiteral("junk.manifest"), "999<script>\n");
    const QString pk = QString::fromLatin1(keys.publicKey);
    // A well-formed key from another pair, so the refusal comes from the signature and not from a
    // key that cannot be read.
    const QString otherPk = QString::fromLatin1(velor::update::generateReleaseKeys().publicKey);

    // Without --manifest the command looks beside the package, and without --against it compares
    // with 313. Release 999 checked against 999 shows that an equal version is not newer. The
    // changed package has no manifest beside it, which serves the "no manifest" row.
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        const char* said; // part of what is printed
    } cases[] = {
        {"genuine and newer", {"verify-release", "--public-key", pk, package}, 0, "signed release 999"},
        {"genuine, not newer than 3.13",
         {"verify-release", "--public-key", pk, "--manifest", old, package},
         3,
         "not newer than 313"},
        {"genuine, checked against a later version",
         {"verify-release", "--public-key", pk, "--against", "999", package},
         3,
         "not newer than 999"},
        {"the built-in key", {"verify-release", package}, 1, "refused"},
        {"another key", {"verify-release", "--public-key", otherPk, package}, 1, "refused"},
        {"changed file", {"verify-release", "--public-key", pk, "--manifest", manifest, changedPackage}, 1, "refused"},
        {"junk manifest", {"verify-release", "--public-key", pk, "--manifest", junk, package}, 1, "refused"},
        {"no manifest", {"verify-release", "--public-key", pk, changedPackage}, 1, "cannot read the manifest"},
        {"no file", {"verify-release"}, 2, "usage"},
        {"bad version", {"verify-release", "--against", "x", package}, 2, "--against"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        // Both streams are searched together, as verdicts and complaints may go to different ones.
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.said)))
            << run.out.toStdString() << run.err.toStdString();
    }
}
