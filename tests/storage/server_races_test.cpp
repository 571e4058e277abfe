// What two workstations on one server can run into, each with two real connections to a real
// PostgreSQL database: the same code registered twice at once, an examinee deleted while open on the
// other workstation, a connection killed in the middle of a save, a server that is not there at
// start-up.
#include "registry/registration.h"
#include "shell/startup.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace velor;
using namespace velor::testing;

namespace {

class TwoWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.ok());
        QString error;
        ASSERT_TRUE(writeServerSettings(m_folder.path(), m_server.settings(), &error)) << error.toStdString();
        m_reception = openExamineeDatabase(m_folder.path(), &error);
        ASSERT_TRUE(m_reception) << error.toStdString();
        ASSERT_TRUE(installServerSchema(*m_reception, nullptr, &error)) << error.toStdString();
        m_room = openExamineeDatabase(m_folder.path(), &error);
        ASSERT_TRUE(m_room) << error.toStdString();
    }

    qint64 rows(const char* table, const QString& code)
    {
        QSqlQuery q(m_reception->handle());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Code\" = ?").arg(quoteIdentifier(table)));
        q.addBindValue(code);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }

    static RegistrationForm form(const QString& code, const QString& first)
    {
        return {code,         first,     "كريمي",
                vocab::kMale, "40",      vocab::maritalStatuses().at(0),
                "0",          "B",       vocab::educations().at(3),
                "1401/03/07", "09:00:00"};
    }

    ServerDatabase m_server;
    ProgramFolder m_folder;
    std::unique_ptr<Database> m_reception;
    std::unique_ptr<Database> m_room;
};

// Both workstations suggest and check the same free code; the first save wins, the second is told
// the code was just taken, gets the next free one and stores nothing under the taken code.
TEST_F(TwoWorkstations, TheSameCodeRegisteredTwiceAtOnceGoesToTheFirstSave)
{
    QString error;
    ASSERT_TRUE(saveRegistration(*m_reception, form("100", "علي"), &error)) << error.toStdString();
    const QString suggested = suggestNextCode(*m_reception);
    ASSERT_EQ(suggested, "101");
    EXPECT_EQ(suggestNextCode(*m_room), suggested);
    EXPECT_FALSE(checkRegistration(form(suggested, "مريم"), *m_reception));
    EXPECT_FALSE(checkRegistration(form(suggested, "سارا"), *m_room));

    ASSERT_TRUE(saveRegistration(*m_reception, form(suggested, "مريم"), &error)) << error.toStdString();
    bool taken = false;
    EXPECT_FALSE(saveRegistration(*m_room, form(suggested, "سارا"), &error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(error, codeJustTakenMessage(suggested));
    EXPECT_EQ(suggestNextCode(*m_room), "102");

    EXPECT_EQ(rows("IDE", suggested), 1);
    EXPECT_EQ(rows("Answer", suggested), 1);
    EXPECT_EQ(rows("B2", suggested), 1);
    EXPECT_EQ(loadExaminee(*m_room, suggested)->person.firstName, "مريم");
    // The loser's connection goes on working: the next code registers.
    ASSERT_TRUE(saveRegistration(*m_room, form("102", "سارا"), &error, &taken)) << error.toStdString();
    EXPECT_FALSE(taken);
}

// The room has the examinee open when reception deletes it: every later save in the room says so and
// stores nothing; no Answer, B2 or score row appears under the deleted code.
TEST_F(TwoWorkstations, ASaveAfterADeleteOnTheOtherWorkstationStoresNothing)
{
    QString error;
    ASSERT_TRUE(saveRegistration(*m_reception, form("55", "علي"), &error)) << error.toStdString();
    const std::optional<ExamineeRecord> open = loadExaminee(*m_room, "55");
    ASSERT_TRUE(open);
    ASSERT_TRUE(deleteExaminee(*m_reception, "55", &error)) << error.toStdString();

    AnswerSet answers;
    answers.fill("1");
    EXPECT_FALSE(storeAnswers(*m_room, "55", answers, AnswerWay::AnswerSheet, &error));
    EXPECT_EQ(error, examineeMissingMessage("55"));
    EXPECT_FALSE(storeAnswer(*m_room, "55", 7, "2", AnswerWay::OnScreenTest, &error));
    EXPECT_EQ(error, examineeMissingMessage("55"));
    EXPECT_FALSE(saveFinalScores(*m_room, "55", {{"Code", "55"}, {"x", "60"}}, &error));
    EXPECT_EQ(error, examineeMissingMessage("55"));
    EXPECT_FALSE(saveDemographics(*m_room, open->person, &error));
    EXPECT_EQ(error, examineeMissingMessage("55"));
    for (const char* table : {"IDE", "Answer", "B2", "nahaee"})
        EXPECT_EQ(rows(table, "55"), 0) << table;
}

// A save that has to add the examinee's Answer and B2 rows is under way in the room (slowed down on
// the server) when reception deletes the examinee: whichever comes first, no answer row is left
// behind under the deleted code.
TEST_F(TwoWorkstations, ADeleteDuringASaveLeavesNoRowBehind)
{
    QString error;
    ASSERT_TRUE(saveRegistration(*m_reception, form("56", "علي"), &error)) << error.toStdString();
    ASSERT_TRUE(m_reception->exec("DELETE FROM \"Answer\"") && m_reception->exec("DELETE FROM \"B2\""));
    ASSERT_TRUE(m_server.adminExec(
        {"CREATE FUNCTION slow_line() RETURNS trigger LANGUAGE plpgsql AS "
         "$$ BEGIN PERFORM pg_sleep(0.4); RETURN NEW; END $$",
         "CREATE TRIGGER slow_line BEFORE INSERT ON \"B2\" FOR EACH ROW EXECUTE FUNCTION slow_line()"},
        &error))
        << error.toStdString();

    bool stored = false;
    QString roomError;
    std::thread room([&] {
        // A connection belongs to the thread that opened it.
        QString openError;
        auto db = Database::openServer(m_server.settings(), &openError);
        AnswerSet answers;
        answers.fill("2");
        stored = db && storeAnswers(*db, "56", answers, AnswerWay::AnswerSheet, &roomError);
    });
    QThread::msleep(150);
    const bool deleted = deleteExaminee(*m_reception, "56", &error);
    room.join();
    EXPECT_TRUE(deleted) << error.toStdString();
    if (!stored) {
        EXPECT_EQ(roomError, examineeMissingMessage("56"));
    }
    for (const char* table : {"IDE", "Answer", "B2"})
        EXPECT_EQ(rows(table, "56"), 0) << table;
}

// The server drops the room's connection half way through storing 175 answers: the whole save is
// rolled back (the Answer row keeps its old answers), the message names the server, and the next
// save connects again and stores everything.
TEST_F(TwoWorkstations, AConnectionKilledMidSaveRollsBackAndIsToldInPersian)
{
    QString error;
    ASSERT_TRUE(saveRegistration(*m_reception, form("70", "علي"), &error)) << error.toStdString();
    ASSERT_TRUE(storeAnswer(*m_reception, "70", 1, "1", AnswerWay::OnScreenTest, &error)) << error.toStdString();
    // Writing B2, the second half of the save, ends the writer's own server process.
    ASSERT_TRUE(m_server.adminExec(
        {"CREATE FUNCTION drop_line() RETURNS trigger LANGUAGE plpgsql AS "
         "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$",
         "CREATE TRIGGER drop_line BEFORE UPDATE ON \"B2\" FOR EACH ROW EXECUTE FUNCTION drop_line()"},
        &error))
        << error.toStdString();
    AnswerSet answers;
    answers.fill("2");
    EXPECT_FALSE(storeAnswers(*m_room, "70", answers, AnswerWay::AnswerSheet, &error));
    EXPECT_TRUE(error.contains(m_server.settings().describe())) << error.toStdString();
    EXPECT_TRUE(error.contains("ذخيره نشد")) << error.toStdString();
    EXPECT_EQ(loadExaminee(*m_reception, "70")->answers[0], "1");
    EXPECT_EQ(loadExaminee(*m_reception, "70")->answers[100], "");

    ASSERT_TRUE(m_server.adminExec({"DROP TRIGGER drop_line ON \"B2\""}, &error)) << error.toStdString();
    ASSERT_TRUE(storeAnswers(*m_room, "70", answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();
    EXPECT_EQ(loadExaminee(*m_reception, "70")->answers, answers);
}

// Both workstations register and delete at the same moment, each on its own connection, and race
// for the same codes as they go: every shared code goes to exactly one of them, no save fails for
// any other reason (the two wait for each other on the count's row, they never deadlock), and the
// count the lookup list shows stays exact.
TEST_F(TwoWorkstations, RegistrationsAndDeletesAtOnceKeepTheCountExact)
{
    constexpr int kOwn = 30, kShared = 10, kDeleted = 8;
    struct Outcome {
        int saved = 0, taken = 0;
        QStringList failures;
    };
    Outcome outcomes[2];
    const auto workstation = [&](int n) {
        QString error;
        auto db = Database::openServer(m_server.settings(), &error);
        Outcome& out = outcomes[n];
        if (!db) {
            out.failures << error;
            return;
        }
        for (int i = 0; i < kOwn; ++i) {
            QStringList codes{QString::number((n + 1) * 1000 + i)};
            if (i < kShared)
                codes << QString::number(9000 + i);
            for (const QString& code : codes) {
                bool taken = false;
                if (saveRegistration(*db, form(code, "مريم"), &error, &taken))
                    ++out.saved;
                else if (taken)
                    ++out.taken;
                else
                    out.failures << code + u' ' + error;
            }
            if (i >= kOwn - kDeleted && !deleteExaminee(*db, QString::number((n + 1) * 1000 + i - 10), &error))
                out.failures << error;
        }
    };
    std::thread room(workstation, 1);
    workstation(0);
    room.join();
    for (const Outcome& out : outcomes)
        EXPECT_TRUE(out.failures.isEmpty()) << out.failures.join(u'\n').toStdString();
    EXPECT_EQ(outcomes[0].saved + outcomes[1].saved, 2 * kOwn + kShared);
    EXPECT_EQ(outcomes[0].taken + outcomes[1].taken, kShared);
    for (int i = 0; i < kShared; ++i)
        EXPECT_EQ(rows("IDE", QString::number(9000 + i)), 1) << i;

    const qint64 expected = 2 * kOwn + kShared - 2 * kDeleted;
    QSqlQuery q(m_reception->handle());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"IDE\"") && q.next());
    EXPECT_EQ(q.value(0).toLongLong(), expected);
    EXPECT_EQ(ExamineeListing(*m_reception).count(), expected);
    ASSERT_TRUE(q.exec("SELECT \"Rows\" FROM \"IDE_Count\"") && q.next());
    EXPECT_EQ(q.value(0).toLongLong(), expected);
}

// With server.ini naming a server that is not there, the start-up stops at once with a message
// naming it, before the main window shows anything.
TEST(ServerAtStartup, AnUnreachableServerEndsTheStartupWithItsName)
{
    ProgramFolder folder;
    QTemporaryDir nowhere; // a socket folder with no server in it
    ServerSettings s;
    s.host = nowhere.path();
    s.database = "velor";
    s.user = "reception";
    s.connectTimeoutSeconds = 2;
    QString error;
    ASSERT_TRUE(writeServerSettings(folder.path(), s, &error)) << error.toStdString();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(shell::openProgramFolder(folder.path(), &error));
    EXPECT_TRUE(error.startsWith(serverUnreachableMessage(s))) << error.toStdString();
    EXPECT_TRUE(error.contains(nowhere.path())) << error.toStdString();
}

// A reachable server whose tables were never made is refused at start-up with the command that
// makes them; without server.ini the folder starts on its own files.
TEST(ServerAtStartup, AServerWithoutTablesIsRefusedAndNoSettingMeansTheLocalFile)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    ProgramFolder folder;
    QString error;
    std::optional<shell::StartupData> local = shell::openProgramFolder(folder.path(), &error);
    ASSERT_TRUE(local) << error.toStdString();
    EXPECT_FALSE(local->server);
    local.reset();

    ASSERT_TRUE(writeServerSettings(folder.path(), server.settings(), &error)) << error.toStdString();
    EXPECT_FALSE(shell::openProgramFolder(folder.path(), &error));
    EXPECT_TRUE(error.contains("install --server")) << error.toStdString();
}

} // namespace
