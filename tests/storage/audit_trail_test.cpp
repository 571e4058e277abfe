// The audit trail on both engines: one entry per change, written with the change or not at all,
// and a chain that shows a changed, removed or reordered entry.
#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "support/cli_run.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

// A complete record that createExaminee() accepts, in which only the code varies. The answers are
// not part of it and are stored by a separate call.
Demographics person(const QString& code)
{
    Demographics p;
    p.code = code;
    p.firstName = QStringLiteral("مريم");
    p.lastName = QStringLiteral("رضايي");
    p.gender = QStringLiteral("زن");
    p.age = QStringLiteral("34");
    p.marital = QStringLiteral("متأهل");
    p.education = QStringLiteral("ليسانس");
    p.inpatient = QStringLiteral("غير بستري");
    p.group = QStringLiteral("A");
    p.date = QStringLiteral("1403/09/24");
    p.time = QStringLiteral("10:15:00");
    return p;
}

// One character stands for one item, starting with item 1: "2121" answers items 1 to 4 and leaves
// the other 171 empty. The text may be at most 175 characters long, as the index is not checked
// here.
AnswerSet answersOf(const QString& first)
{
    AnswerSet set;
    for (int i = 0; i < first.size(); ++i)
        set[size_t(i)] = QString(first[i]);
    return set;
}

// Text that is not a JSON object gives an empty object. Lookups in it then yield empty values, so
// a malformed entry fails a comparison instead of stopping the test run.
QJsonObject detailsOf(const AuditEntry& e)
{
    return QJsonDocument::fromJson(e.details.toUtf8()).object();
}

// Runs each test once for every engine in the parameter list, with a new folder and connection
// each time.
class AuditTrail : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        m_db = openOnEngine(GetParam(), m_folder.path(), m_server);
        ASSERT_TRUE(m_db);
    }

    // An empty code reads the entries of all examinees. A failed read is recorded as a test
    // failure and gives an empty list, so callers can use the result without checking it.
    std::vector<AuditEntry> trail(const QString& code = QString())
    {
        QString error;
        AuditQuery query;
        query.code = code;
        const auto entries = readAuditTrail(*m_db, query, &error);
        EXPECT_TRUE(entries) << error.toStdString();
        return entries ? *entries : std::vector<AuditEntry>();
    }

    // Runs statements on the trail's own table, as someone with the file or the server would.
    void tamper(const QString& sql)
    {
        // A test may call this before any change has been recorded, so the trail's table has to be
        // made ready first.
        QString error;
        ASSERT_TRUE(prepareAuditTrail(*m_db, &error)) << error.toStdString();
        QString statement = sql;
        // TRAIL stands for the table, which is a quoted name on the server and a table in the
        // attached schema trail on SQLite. The replacement is case-sensitive, so a lower-case
        // "trail" inside a statement is left alone.
        statement.replace(QStringLiteral("TRAIL"),
                          m_db->isServer() ? QStringLiteral("\"audit\"") : QStringLiteral("trail.audit"));
        ASSERT_TRUE(m_db->exec(statement)) << m_db->lastError().toStdString();
    }

    // Members are destroyed in reverse order, so the connection closes first, then the server
    // goes, and the folder last.
    ProgramFolder m_folder;
    std::unique_ptr<ServerDatabase> m_server;
    std::unique_ptr<Database> m_db;
};

TEST_P(AuditTrail, EveryChangeLeavesExactlyOneEntryAndAChangeOfNothingNone)
{
    QString error;
    Demographics p = person("007");
    Demographics edited = p;
    edited.firstName = QStringLiteral("مريم سادات");
    FinalScoreRow scores{{"Code", "007"}, {"x", "61"}, {"Y", "75"}};
    struct Step {
        const char* what;
        std::function<bool()> change;
        const char* event; // nullptr: no entry
    };
    // The steps run in order on one examinee, and each relies on what the earlier ones left.
    // Repeating the sheet's answers by way of Workbook shows that a different way alone makes no
    // entry; only changed answers do. The lambdas refer to p, edited, scores and error, which all
    // outlive the loop.
    const std::vector<Step> steps = {
        {"register", [&] { return createExaminee(*m_db, p, &error); }, "registered"},
        {"answers from a sheet",
         [&] { return storeAnswers(*m_db, "007", answersOf("2121"), AnswerWay::AnswerSheet, &error); },
         "answers-stored"},
        {"the same answers again",
         [&] { return storeAnswers(*m_db, "007", answersOf("2121"), AnswerWay::Workbook, &error); }, nullptr},
        {"one answer on screen", [&] { return storeAnswer(*m_db, "007", 3, "1", AnswerWay::OnScreenTest, &error); },
         "answers-stored"},
        {"the same answer on screen",
         [&] { return storeAnswer(*m_db, "007", 3, "1", AnswerWay::OnScreenTest, &error); }, nullptr},
        {"a changed first name", [&] { return saveDemographics(*m_db, edited, &error); }, "particulars-changed"},
        {"the same particulars", [&] { return saveDemographics(*m_db, edited, &error); }, nullptr},
        {"final scores", [&] { return saveFinalScores(*m_db, "007", scores, &error); }, "final-scores"},
        {"the same final scores", [&] { return saveFinalScores(*m_db, "007", scores, &error); }, nullptr},
        {"interpretation", [&] { return saveInterpretation(*m_db, "007", QStringLiteral("متن محرمانه"), &error); },
         "interpretation-saved"},
        {"deletion", [&] { return deleteExaminee(*m_db, "007", &error); }, "deleted"},
    };
    size_t before = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(step.change()) << step.what << ": " << error.toStdString();
        const std::vector<AuditEntry> entries = trail();
        // The trail has to grow by exactly one or not at all: registering takes it from 0 to 1,
        // the sheet from 1 to 2, and the same answers leave it at 2.
        ASSERT_EQ(entries.size(), before + (step.event ? 1 : 0)) << step.what;
        if (step.event) {
            EXPECT_EQ(entries.back().event, step.event) << step.what;
            EXPECT_EQ(entries.back().code, "007") << step.what;
            EXPECT_FALSE(entries.back().account.isEmpty());
            EXPECT_FALSE(entries.back().host.isEmpty());
        }
        // Carries the count into the next step. The assertion above keeps the loop from going on
        // with a wrong one.
        before = entries.size();
    }

    const std::vector<AuditEntry> entries = trail("007");
    // Seven of the eleven steps name an event. The indexes used below follow their order, from 0
    // for the registration to 6 for the deletion.
    ASSERT_EQ(entries.size(), 7u);
    const QJsonObject sheet = detailsOf(entries[1]);
    EXPECT_EQ(sheet["way"].toString(), "answer-sheet");
    EXPECT_EQ(sheet["changes"].toArray().size(), 4); // items 1-4, each from unanswered
    const QJsonObject onScreen = detailsOf(entries[2]);
    EXPECT_EQ(onScreen["way"].toString(), "on-screen-test");
    // Only item 3 differed, so it is the first change in the list. Its old value 2 is the third
    // character of "2121".
    const QJsonObject item3 = onScreen["changes"].toArray().at(0).toObject();
    EXPECT_EQ(item3["item"].toInt(), 3);
    EXPECT_EQ(item3["old"].toString(), "2");
    EXPECT_EQ(item3["new"].toString(), "1");
    const QJsonObject name = detailsOf(entries[3])["changes"].toArray().at(0).toObject();
    EXPECT_EQ(name["field"].toString(), "FName");
    EXPECT_EQ(name["old"].toString(), "مريم");
    EXPECT_EQ(name["new"].toString(), "مريم سادات");
    EXPECT_EQ(detailsOf(entries[4])["scores"].toObject()["Y"].toString(), "75");
    // The interpretation's words stay out of the trail.
    EXPECT_FALSE(entries[5].details.contains(QStringLiteral("محرمانه")));
    // A SHA-256 digest has 32 bytes, which makes 64 hexadecimal digits. The entry can thus
    // identify the text without containing it.
    EXPECT_EQ(detailsOf(entries[5])["sha256"].toString().size(), 64);
    // The entry of the deletion carries the particulars as they were last saved, so it shows the
    // edited first name.
    EXPECT_EQ(detailsOf(entries[6])["particulars"].toObject()["FName"].toString(), "مريم سادات");

    const auto verdict = verifyAuditTrail(*m_db, &error);
    ASSERT_TRUE(verdict) << error.toStdString();
    EXPECT_TRUE(verdict->ok) << verdict->reason.toStdString();
    EXPECT_EQ(verdict->entries, 7);
}

TEST_P(AuditTrail, VerifyNamesTheFirstEntryThatWasChangedRemovedOrReordered)
{
    // firstBad is the Seq of the first entry that no longer fits the chain. After entry 2 is
    // removed, that is entry 3, because its predecessor is gone. For the reordering, entries 2 and
    // 3 change places by way of the unused number 0, so they never share a Seq; the entry now
    // standing at 2 does not follow entry 1, and 2 is reported.
    const struct {
        const char* what;
        const char* sql;
        qint64 firstBad;
    } cases[] = {
        {"changed details", "UPDATE TRAIL SET \"Details\" = '{}' WHERE \"Seq\" = 3", 3},
        {"changed account", "UPDATE TRAIL SET \"Account\" = 'someone' WHERE \"Seq\" = 2", 2},
        {"removed entry", "DELETE FROM TRAIL WHERE \"Seq\" = 2", 3},
        {"reordered entries",
         "UPDATE TRAIL SET \"Seq\" = 0 WHERE \"Seq\" = 2; UPDATE TRAIL SET \"Seq\" = 2 WHERE \"Seq\" = 3; "
         "UPDATE TRAIL SET \"Seq\" = 3 WHERE \"Seq\" = 0",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases name entries by fixed numbers, so each round begins with an empty trail in
        // which the four registrations become entries 1 to 4.
        tamper(QStringLiteral("DELETE FROM TRAIL"));
        QString error;
        for (const char* code : {"1", "2", "3", "4"})
            ASSERT_TRUE(createExaminee(*m_db, person(code), &error)) << error.toStdString();
        // Each statement is run by itself. Splitting works because no statement holds a semicolon
        // within its own text.
        for (const QString& statement : QString::fromLatin1(c.sql).split(u';'))
            tamper(statement.trimmed());
        const auto verdict = verifyAuditTrail(*m_db, &error);
        ASSERT_TRUE(verdict) << error.toStdString();
        EXPECT_FALSE(verdict->ok);
        EXPECT_EQ(verdict->firstBad, c.firstBad);
        // Lets the next round register the same codes again. The entries that these deletions add
        // to the damaged chain go with the DELETE at the start of that round.
        for (const char* code : {"1", "2", "3", "4"})
            ASSERT_TRUE(deleteExaminee(*m_db, code, &error));
    }
}

// Makes the trail refuse new entries and then tries five kinds of change. Each must fail with a
// message about the trail and leave the data as it was, which holds only if the change and its
// entry share one transaction.
TEST_P(AuditTrail, AChangeWhoseEntryCannotBeWrittenIsNotStored)
{
    QString error;
    ASSERT_TRUE(createExaminee(*m_db, person("12"), &error)) << error.toStdString();
    ASSERT_TRUE(storeAnswers(*m_db, "12", answersOf("22"), AnswerWay::AnswerSheet, &error));
    // PostgreSQL needs a function for the trigger to call, while SQLite takes the statement in the
    // trigger itself. SQLite wants the schema on the trigger's name and the bare table name after
    // ON, so that statement says audit and not TRAIL.
    if (m_db->isServer()) {
        tamper(QStringLiteral("CREATE FUNCTION refuse_entry() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'trail full'; END $$"));
        tamper(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON TRAIL FOR EACH ROW EXECUTE FUNCTION refuse_entry()"));
    } else {
        tamper(QStringLiteral(
            "CREATE TRIGGER trail.refuse BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT, 'trail full'); END"));
    }
    // Counted after the trigger is in place and before the refused changes, so the final
    // comparison shows that none of them got an entry in.
    const size_t entries = trail().size();

    // Each change writes to the message it is handed, which is new in every round, so one error
    // text cannot satisfy the check of the next change.
    const std::vector<std::pair<const char*, std::function<bool(QString*)>>> changes = {
        {"register", [&](QString* e) { return createExaminee(*m_db, person("13"), e); }},
        {"answers", [&](QString* e) { return storeAnswers(*m_db, "12", answersOf("11"), AnswerWay::AnswerFile, e); }},
        {"one answer", [&](QString* e) { return storeAnswer(*m_db, "12", 1, "1", AnswerWay::OnScreenTest, e); }},
        {"interpretation", [&](QString* e) { return saveInterpretation(*m_db, "12", QStringLiteral("متن"), e); }},
        {"deletion", [&](QString* e) { return deleteExaminee(*m_db, "12", e); }},
    };
    for (const auto& [what, change] : changes) {
        QString message;
        EXPECT_FALSE(change(&message)) << what;
        EXPECT_TRUE(message.contains(QStringLiteral("دفتر رويدادها"))) << what << ": " << message.toStdString();
    }
    // Looks at the data of each refused change: 13 was not registered, while 12 still exists with
    // both answers at 2 and no interpretation.
    EXPECT_FALSE(examineeExists(*m_db, "13"));
    const auto record = loadExaminee(*m_db, "12");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->answers[0], "2");
    EXPECT_EQ(record->answers[1], "2");
    // The fallback "?" keeps a failed read apart from an interpretation that is stored as empty
    // text.
    EXPECT_EQ(savedInterpretation(*m_db, "12").value_or("?"), "");
    EXPECT_EQ(trail().size(), entries);
}

// The lambda puts the engine's name into the test name, where GoogleTest would otherwise show an
// index.
INSTANTIATE_TEST_SUITE_P(Engines, AuditTrail, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL"; });

// The command line and the batch on the file: one entry for a batch naming the codes it scored, the
// examinee's history finding it, verify and CSV export.
TEST(AuditTrailCommands, BatchShowVerifyAndExport)
{
    ProgramFolder folder;
    QString output;
    for (const char* code : {"21", "22"}) {
        ASSERT_EQ(runCli(folder.path(),
                         {"register", "--code", code, "--first-name", "سارا", "--last-name", "احمدي", "--gender", "زن",
                          "--age", "30", "--marital", "مجرد", "--education", "ليسانس", "--inpatient", "غير بستري",
                          "--group", "B"},
                         &output),
                  0)
            << output.toStdString();
        // The text has one character for each of the 175 items, so both tables receive answers.
        ASSERT_EQ(runCli(folder.path(), {"store-answers", code, "--answers", QString(175, u'2')}, &output), 0)
            << output.toStdString();
    }
    ASSERT_EQ(runCli(folder.path(), {"batch-score"}, &output), 0) << output.toStdString();
    // Scoring again changes nothing and adds nothing.
    ASSERT_EQ(runCli(folder.path(), {"batch-score"}, &output), 0) << output.toStdString();

    auto main = folder.open(DbFile::Main);
    QString error;
    AuditQuery query;
    query.code = QStringLiteral("22");
    const auto history = readAuditTrail(*main, query, &error);
    ASSERT_TRUE(history) << error.toStdString();
    // The registration, the stored answers and the first batch make three; the second batch adds
    // nothing.
    ASSERT_EQ(history->size(), 3u);
    EXPECT_EQ((*history)[1].event, "answers-stored");
    EXPECT_EQ(detailsOf((*history)[1])["way"].toString(), "command-line");
    EXPECT_EQ((*history)[2].event, "final-scores");
    // The batch's entry leaves its code empty and lists the codes in its details. The history of
    // one examinee therefore has to search that list too, and has to compare whole codes: 2 must
    // not be found in 21 or 22.
    EXPECT_EQ((*history)[2].code, "");
    EXPECT_EQ(detailsOf((*history)[2])["codes"].toArray(), (QJsonArray{"21", "22"}));
    query.code = QStringLiteral("2"); // a code inside another is not that examinee
    EXPECT_TRUE(readAuditTrail(*main, query, &error)->empty());

    ASSERT_EQ(runCli(folder.path(), {"audit", "verify"}, &output), 0) << output.toStdString();
    // Two registrations, two stores of answers and one batch make five entries.
    EXPECT_TRUE(output.contains("ok: 5 entries")) << output.toStdString();
    const QString csv = folder.file("trail.csv");
    ASSERT_EQ(runCli(folder.path(), {"audit", "show", "21", "--csv", csv}, &output), 0) << output.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_TRUE(lines[0].startsWith("Seq,Time,Account,Host,Code,Event,Details,Hash"));
    EXPECT_EQ(lines.size(), 5); // header, three entries, the empty end
    // The early date lets all five entries through, printed one to a line without a heading. A
    // date far ahead gives empty output and still exit code 0, while a word that is no date gives
    // 2.
    ASSERT_EQ(runCli(folder.path(), {"audit", "show", "--since", "1390/01/01"}, &output), 0);
    EXPECT_EQ(output.count(u'\n'), 5) << output.toStdString();
    ASSERT_EQ(runCli(folder.path(), {"audit", "show", "--since", "2999-01-01"}, &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(runCli(folder.path(), {"audit", "show", "--since", "tomorrow"}, &output), 2);

    // Alters one entry directly in the attached trail. Verification then ends with exit code 1,
    // distinct from the 2 of a bad argument, and names the entry.
    ASSERT_TRUE(main->exec("UPDATE trail.audit SET \"Code\" = '99' WHERE \"Seq\" = 2"));
    EXPECT_EQ(runCli(folder.path(), {"audit", "verify"}, &output), 1);
    EXPECT_TRUE(output.contains("first bad entry: 2")) << output.toStdString();
}

// A store killed at any moment leaves its answers and their entry both or neither.
TEST(AuditTrailKill, AKilledStoreLeavesTheAnswersAndTheirEntryTogether)
{
    ProgramFolder folder;
    QString output;
    ASSERT_EQ(
        runCli(folder.path(),
               {"register", "--code", "31", "--first-name", "رضا", "--last-name", "نوري", "--gender", "مرد", "--age",
                "40", "--marital", "مجرد", "--education", "ديپلم", "--inpatient", "غير بستري", "--group", "C"},
               &output),
        0)
        << output.toStdString();
    // Two sets that differ in every item, used in turn. If a killed round stored nothing, the next
    // one may find its own answers already there and add no entry, and the comparison below still
    // holds.
    const QString sets[] = {QString(175, u'1'), QString(175, u'2')};
    for (int round = 0; round < 12; ++round) {
        QProcess cli;
        cli.start(QStringLiteral(VELOR_CLI),
                  {"--program-folder", folder.path(), "store-answers", "31", "--answers", sets[round % 2]});
        ASSERT_TRUE(cli.waitForStarted());
        // A random wait of 5 to 119 ms, the upper bound being excluded, lets the kill fall at
        // different moments of the program's run from round to round.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 120));
        cli.kill();
        // The process must be gone, and its file locks with it, before the database is opened
        // again.
        cli.waitForFinished();

        // A new connection in every round reads what the killed process really left in the files.
        auto main = folder.open(DbFile::Main);
        ASSERT_TRUE(main);
        const auto record = loadExaminee(*main, "31");
        ASSERT_TRUE(record);
        QString error;
        AuditQuery query;
        query.code = QStringLiteral("31");
        const auto entries = readAuditTrail(*main, query, &error);
        ASSERT_TRUE(entries) << error.toStdString();
        // The newest entry of stored answers says what item 1 now holds.
        QString recorded;
        // Entries come oldest first, so the last match wins. The sets differ in all items, so the
        // first change of a store is item 1. If no store has finished yet, recorded stays empty,
        // and the stored answer must be empty as well.
        for (const AuditEntry& e : *entries) {
            if (e.event == u"answers-stored")
                recorded = detailsOf(e)["changes"].toArray().at(0).toObject()["new"].toString();
        }
        EXPECT_EQ(record->answers[0], recorded) << "round " << round;
        const auto verdict = verifyAuditTrail(*main, &error);
        ASSERT_TRUE(verdict);
        // The chain must also be whole after a kill, so that an interrupted entry leaves no broken
        // link for later ones.
        EXPECT_TRUE(verdict->ok) << verdict->reason.toStdString();
    }
}

} // namespace
