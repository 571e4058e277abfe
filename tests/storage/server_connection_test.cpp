// The connection setting file and the connection to the clinic's server: a real PostgreSQL server
// from the test set-up, a password from a standard password file, a server that is not there and
// one that never answers.
#include "storage/database.h"
#include "storage/program_databases.h"
#include "storage/server_settings.h"
#include "support/file_bytes.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

struct SettingsCase {
    const char* name;
    QByteArray text;
    bool valid;
    const char* errorPart; // a part of the message when not valid
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, IsReadOrRefusedWithAReason)
{
    const SettingsCase& c = GetParam();
    QTemporaryDir folder;
    writeFile(folder.filePath("server.ini"), c.text);
    QString error;
    const std::optional<ServerSettings> s = readServerSettings(folder.path(), &error);
    EXPECT_EQ(s.has_value(), c.valid) << error.toStdString();
    if (c.valid) {
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(s->host, "db.clinic.lan");
        EXPECT_EQ(s->database, "velor");
        EXPECT_EQ(s->user, "reception");
    } else {
        EXPECT_TRUE(error.contains("server.ini")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        // A password typed into the file never comes back in a message.
        EXPECT_FALSE(error.contains("s3cret")) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        SettingsCase{"full",
                     "host = db.clinic.lan\nport = 5433\ndatabase = velor\nuser = reception\nconnect_timeout = 3\n",
                     true, ""},
        SettingsCase{"commentsAndDefaults",
                     "# clinic server\n\n[server]\nHOST=db.clinic.lan\r\ndatabase=velor\r\nuser=reception\r\n", true,
                     ""},
        SettingsCase{"passwordRefused", "host=db.clinic.lan\ndatabase=velor\nuser=reception\npassword=s3cret\n", false,
                     "pgpass"},
        SettingsCase{"unknownKey", "host=db.clinic.lan\ndatabase=velor\nuser=reception\nsslmod=require\n", false,
                     "sslmod"},
        SettingsCase{"noUser", "host=db.clinic.lan\ndatabase=velor\n", false, "user"},
        SettingsCase{"badPort", "host=db.clinic.lan\nport=99999\ndatabase=velor\nuser=reception\n", false, "65535"},
        SettingsCase{"notKeyValue", "host db.clinic.lan\n", false, "1"},
        // More connection options hidden behind a name: refused, and the value never shown.
        SettingsCase{"optionsInHost", "host=db.clinic.lan password=s3cret\ndatabase=velor\nuser=reception\n", false,
                     "host"},
        SettingsCase{"optionsInUser", "host=db.clinic.lan\ndatabase=velor\nuser=reception\tpassword='s3cret'\n", false,
                     "user"},
        SettingsCase{"optionsInDatabase", "host=db.clinic.lan\ndbname=velor password=s3cret\nuser=reception\n", false,
                     "dbname"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, AbsentMeansTheFolderOwnFiles)
{
    ProgramFolder folder;
    QString error = "stale";
    EXPECT_FALSE(readServerSettings(folder.path(), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(examineesOnServer(folder.path()));
    auto db = openExamineeDatabase(folder.path(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_FALSE(db->isServer());
    EXPECT_EQ(db->path(), folder.file(DbFile::Main));
}

TEST(ServerConnection, ConnectsWithThePasswordFromThePasswordFile)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    ProgramFolder folder;
    QString error;
    ASSERT_TRUE(writeServerSettings(folder.path(), server.settings(), &error)) << error.toStdString();
    EXPECT_TRUE(examineesOnServer(folder.path()));
    // The password is in no file the program writes.
    QFile settings(folder.file("server.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("pass"));

    auto db = openExamineeDatabase(folder.path(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_TRUE(db->isServer());
    QSqlQuery q(db->handle());
    ASSERT_TRUE(q.exec("SELECT current_user, current_database()") && q.next());
    EXPECT_EQ(q.value(0).toString(), "velor");
    EXPECT_EQ(q.value(1).toString(), server.name());
}

TEST(ServerConnection, AWrongPasswordIsToldWithoutShowingIt)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QTemporaryDir dir;
    const QString passfile = dir.filePath("pgpass");
    writeFile(passfile, QStringLiteral("*:*:*:velor:not-the-password\n").toUtf8());
    QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray saved = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passfile.toUtf8());
    QString error;
    auto db = Database::openServer(server.settings(), &error);
    qputenv("PGPASSFILE", saved);
    EXPECT_FALSE(db);
    EXPECT_TRUE(error.contains(serverUnreachableMessage(server.settings()))) << error.toStdString();
    EXPECT_TRUE(error.contains("pgpass")) << error.toStdString();
    EXPECT_FALSE(error.contains("not-the-password"));
}

TEST(ServerConnection, AServerThatIsNotThereIsNamed)
{
    QTemporaryDir nowhere; // a socket folder with no server in it
    ServerSettings s;
    s.host = nowhere.path();
    s.database = "velor";
    s.user = "reception";
    QString error;
    EXPECT_FALSE(Database::openServer(s, &error));
    EXPECT_TRUE(error.startsWith(serverUnreachableMessage(s))) << error.toStdString();
    EXPECT_TRUE(error.contains(nowhere.path())) << error.toStdString();
}

// A server that takes the connection and then never answers: the program gives up after the time
// limit of the settings instead of hanging at start-up.
TEST(ServerConnection, AServerThatNeverAnswersTimesOut)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ServerSettings s;
    s.host = "127.0.0.1";
    s.port = silent.serverPort();
    s.database = "velor";
    s.user = "reception";
    s.connectTimeoutSeconds = 1;
    QString error;
    EXPECT_FALSE(Database::openServer(s, &error));
    EXPECT_TRUE(error.startsWith(serverUnreachableMessage(s))) << error.toStdString();
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
}

} // namespace

namespace {

// A bare IDE table of codes on the server, and the connection that made it (null when it failed).
std::unique_ptr<Database> withCodeTable(ServerDatabase& server)
{
    QString error;
    auto setup = Database::openServer(server.settings(), &error);
    EXPECT_TRUE(setup) << error.toStdString();
    if (setup && !setup->exec("CREATE TABLE \"IDE\" (\"ID\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                              "\"Code\" TEXT)")) {
        ADD_FAILURE() << setup->lastError().toStdString();
        setup.reset();
    }
    return setup;
}

// The server process behind a connection, as pg_terminate_backend names it.
QString backendOf(Database& db)
{
    QSqlQuery pid(db.handle());
    if (!pid.exec("SELECT pg_backend_pid()") || !pid.next())
        return QString();
    return pid.value(0).toString();
}

// A workstation's connection killed in the middle of a save (pg_terminate_backend, as a dropped line
// or a server restart would): the transaction is lost as a whole, nothing of it is stored, and the
// next save connects again by itself.
TEST(ServerConnection, AKilledConnectionLosesTheWholeTransactionAndTheNextSaveReconnects)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QString error;
    auto setup = withCodeTable(server);
    ASSERT_TRUE(setup);

    auto db = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    const QString backend = backendOf(*db);
    ASSERT_FALSE(backend.isEmpty());

    ASSERT_TRUE(db->transaction());
    ASSERT_TRUE(db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"101"}));
    ASSERT_TRUE(server.adminExec({"SELECT pg_terminate_backend(" + backend + ")"}, &error)) << error.toStdString();
    EXPECT_FALSE(db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"102"}));
    EXPECT_FALSE(db->commit());
    EXPECT_FALSE(db->lastError().isEmpty());

    TableView ide(*db, "IDE");
    ide.addNew();
    ide.setValue("Code", "103");
    EXPECT_TRUE(ide.commit()) << ide.lastError().toStdString();
    auto check = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(check) << error.toStdString();
    QSqlQuery codes(check->handle());
    ASSERT_TRUE(codes.exec("SELECT string_agg(\"Code\", ',' ORDER BY \"ID\") FROM \"IDE\"") && codes.next());
    EXPECT_EQ(codes.value(0).toString(), "103");
}

} // namespace

namespace {

// A connection let go is kept for the next opening (no new password exchange per window), but never
// shared by two holders at once, never kept in the middle of a transaction, and found again when
// its line was dropped while it sat idle.
TEST(ServerConnection, AConnectionLetGoServesTheNextOpeningOnlyWhenItIsSoundAndIdle)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QString error;
    auto setup = withCodeTable(server);
    ASSERT_TRUE(setup);
    const QString first = backendOf(*setup);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(setup->exec("DECLARE left_open NO SCROLL CURSOR WITH HOLD FOR SELECT 1"));
    setup.reset();

    auto reused = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(reused) << error.toStdString();
    EXPECT_EQ(backendOf(*reused), first);
    // Nothing of the last holder's session is left open for the next one.
    EXPECT_FALSE(reused->exec("FETCH NEXT FROM left_open"));
    auto second = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(second) << error.toStdString();
    const QString other = backendOf(*second);
    EXPECT_NE(other, first);

    // Let go inside a transaction: closed, so the server rolls the transaction back.
    ASSERT_TRUE(second->transaction());
    ASSERT_TRUE(second->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"101"}));
    second.reset();
    reused.reset();
    auto third = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(third) << error.toStdString();
    EXPECT_EQ(backendOf(*third), first);
    QSqlQuery rows(third->handle());
    ASSERT_TRUE(rows.exec("SELECT COUNT(*) FROM \"IDE\"") && rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);

    // Dropped while idle: the next opening connects anew.
    third.reset();
    ASSERT_TRUE(server.adminExec({"SELECT pg_terminate_backend(" + first + ", 5000)"}, &error)) << error.toStdString();
    auto fourth = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(fourth) << error.toStdString();
    const QString fresh = backendOf(*fourth);
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(fourth->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"102"}))
        << fourth->lastError().toStdString();
}

} // namespace
