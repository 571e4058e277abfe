// One table of storage cases run on both engines: a SQLite program folder as on a single machine,
// and the same folder pointed by server.ini at a real PostgreSQL database made by `install --server`.
#include "storage/database.h"
#include "storage/examinee_database.h"
#include "storage/examinee_listing.h"
#include "storage/schema.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

int runCli(const QString& folder, const QStringList& args, QString* output = nullptr)
{
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(VELOR_CLI), QStringList{"--program-folder", folder} + args);
    cli.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(cli.readAll());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

class BothEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        QString error;
        if (GetParam() == Engine::PostgreSQL) {
            m_server = std::make_unique<ServerDatabase>();
            ASSERT_TRUE(m_server->ok());
            ASSERT_TRUE(writeServerSettings(m_folder.path(), m_server->settings(), &error)) << error.toStdString();
            auto server = Database::openServer(m_server->settings(), &error);
            ASSERT_TRUE(server) << error.toStdString();
            ASSERT_TRUE(installServerSchema(*server, nullptr, &error)) << error.toStdString();
        }
        m_db = openExamineeDatabase(m_folder.path(), &error);
        ASSERT_TRUE(m_db) << error.toStdString();
        ASSERT_EQ(m_db->engine(), GetParam());
    }

    // Registers an IDE row through a view, as the registration writes it.
    void addExaminee(const QString& code, const QString& first, const QString& last, const QString& group)
    {
        TableView ide(*m_db, "IDE");
        ide.addNew();
        ide.setValue("Code", code);
        ide.setValue("FName", first);
        ide.setValue("LName", last);
        ide.setValue("Group", group);
        ide.setValue("Sen", "034");
        ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
    }

    ProgramFolder m_folder;
    std::unique_ptr<ServerDatabase> m_server;
    std::unique_ptr<Database> m_db;
};

TEST_P(BothEngines, TheExamineeTablesHaveTheSameColumns)
{
    for (const TableSchema& table : schema::examineeTables())
        EXPECT_EQ(m_db->columns(table.name), QStringList{table.keyColumn} + table.textColumns)
            << table.name.toStdString();
}

TEST_P(BothEngines, CodesAndDigitsStayTextAndLookupsCompareTextExactly)
{
    addExaminee("007", "مريم", "رضايي", "A");
    addExaminee("7", "علي", "كريمي", "B");
    TableView ide(*m_db, "IDE");
    ASSERT_TRUE(ide.filter("code", "007")); // field names match without regard to case
    ASSERT_TRUE(ide.hasRow());
    EXPECT_EQ(ide.count(), 1);
    EXPECT_EQ(ide.text("Code"), "007");
    EXPECT_EQ(ide.value("Code").toString(), "007");
    EXPECT_EQ(ide.text("Sen"), "034");
    EXPECT_EQ(ide.text("FName"), "مريم");
    ASSERT_TRUE(ide.filter("Code", "7"));
    EXPECT_EQ(ide.text("LName"), "كريمي");
    ASSERT_TRUE(ide.filter("Code", "07"));
    EXPECT_FALSE(ide.hasRow());
    EXPECT_EQ(ide.count(), 0);
}

TEST_P(BothEngines, EmptyTextAndNoValueBothReadAsUnanswered)
{
    TableView answers(*m_db, "Answer");
    answers.addNew();
    answers.setValue("Code", "12");
    answers.setValue("1", "2");
    answers.setValue("2", QString(""));
    ASSERT_TRUE(answers.commit()) << answers.lastError().toStdString();
    ASSERT_TRUE(answers.filter("Code", "12"));
    EXPECT_EQ(answers.text("1"), "2");
    EXPECT_EQ(answers.text("2"), "");
    EXPECT_EQ(answers.text("3"), ""); // never written
    EXPECT_TRUE(answers.value("3").isNull());
}

TEST_P(BothEngines, RowsKeepTheOrderTheyWereAddedInAndUpdateAndDeleteOneRow)
{
    for (const char* code : {"30", "10", "20"})
        addExaminee(code, "x", "y", "C");
    TableView ide(*m_db, "IDE");
    QStringList order;
    for (bool more = ide.moveFirst() && ide.hasRow(); more; more = ide.moveNext())
        order << ide.text("Code");
    EXPECT_EQ(order, (QStringList{"30", "10", "20"}));
    ASSERT_TRUE(ide.moveLast());
    EXPECT_EQ(ide.text("Code"), "20");

    ASSERT_TRUE(ide.filter("Code", "10"));
    ide.setValue("Taf", "تفسير ذخيره شده\r\nسطر دوم");
    ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
    ASSERT_TRUE(ide.filter("Code", "10"));
    EXPECT_EQ(ide.text("Taf"), "تفسير ذخيره شده\r\nسطر دوم");
    ASSERT_TRUE(ide.remove());
    ASSERT_TRUE(ide.reread());
    EXPECT_EQ(ide.count(), 2);
    ASSERT_TRUE(ide.filter("Code", "30"));
    EXPECT_TRUE(ide.text("Taf").isEmpty());
}

TEST_P(BothEngines, TheLookupListFiltersSortsAndPagesAlike)
{
    addExaminee("1", "مريم", "رضايي", "A");
    addExaminee("2", "علي", "احمدي", "B");
    addExaminee("3", "مريم", "بهرامي", "A");
    addExaminee("4", "سارا", "رضايي", "A");
    ExamineeListing listing(*m_db);
    EXPECT_EQ(listing.count(), 4);
    listing.setSort(ExamineeListing::Column::LastName);
    QStringList codes;
    for (const ListedExaminee& e : listing.rows(0, 10, 4))
        codes << e.code;
    EXPECT_EQ(codes, (QStringList{"2", "3", "1", "4"}));
    // A page near the end is read backwards and still comes in order.
    codes.clear();
    for (const ListedExaminee& e : listing.rows(3, 10, 4))
        codes << e.code;
    EXPECT_EQ(codes, QStringList{"4"});

    listing.setFilter(ExamineeListing::Column::FirstName, "مريم");
    listing.setSort(std::nullopt);
    EXPECT_EQ(listing.count(), 2);
    codes.clear();
    for (const ListedExaminee& e : listing.rows(0, 10, 2))
        codes << e.code;
    EXPECT_EQ(codes, (QStringList{"1", "3"}));

    EXPECT_EQ(listing.distinctValues(ExamineeListing::Column::LastName, "ر", 10), QStringList{"رضايي"});
    EXPECT_EQ(listing.distinctValues(ExamineeListing::Column::Group, "", 10), (QStringList{"A", "B"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             return std::string(info.param == Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

// install --server makes the examinee tables once, keeps them (and their rows) on every later run,
// and lets the server refuse a second examinee with the same code.
TEST(InstallServer, CreatesOnlyWhatIsMissingAndTheServerKeepsCodesUnique)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    ProgramFolder folder;
    QString error, output;
    ASSERT_TRUE(writeServerSettings(folder.path(), server.settings(), &error));
    ASSERT_EQ(runCli(folder.path(), {"install", "--server"}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("created on the server: table IDE")) << output.toStdString();
    EXPECT_TRUE(output.contains("created on the server: index IDE_Code")) << output.toStdString();

    auto db = openExamineeDatabase(folder.path(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_TRUE(serverSchemaProblems(*db).isEmpty());
    ASSERT_TRUE(db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"007"}));
    EXPECT_FALSE(db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"007"}));
    EXPECT_TRUE(db->exec("INSERT INTO \"IDE\" (\"Code\") VALUES (?)", {"7"}));

    // An older server table without Taf gains it; rows stay.
    ASSERT_TRUE(db->exec("ALTER TABLE \"IDE\" DROP COLUMN \"Taf\""));
    ASSERT_EQ(runCli(folder.path(), {"install", "--server"}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("server " + server.settings().describe() + ": 1 created")) << output.toStdString();
    db->forgetSchema();
    EXPECT_TRUE(db->columns("IDE").contains("Taf"));
    QSqlQuery q(db->handle());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"IDE\"") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST(InstallServer, AnUninstalledServerIsNamedWithTheCommandThatMendsIt)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    QString error;
    auto db = Database::openServer(server.settings(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    const QStringList problems = serverSchemaProblems(*db);
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.first().contains(server.settings().describe())) << problems.first().toStdString();
    EXPECT_TRUE(problems.last().contains("install --server"));
}

} // namespace
