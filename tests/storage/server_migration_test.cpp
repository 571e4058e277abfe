// velor-cli migrate-to-server: the examinees of a single machine's main file moved to the clinic's
// server, checked row by row, with the local file left as it was.
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/cli_run.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// `count` examinees in the main file, with answers, gaps, Persian names, codes with leading zeros,
// a saved interpretation now and then and final scores for every third one.
void generate(Database& main, int count)
{
    Transaction transaction(main);
    ASSERT_TRUE(transaction.isOpen());
    QStringList answerColumns{"\"Code\""}, b2Columns{"\"Code\"", "\"Group\""};
    for (int i = 1; i <= 100; ++i)
        answerColumns << QStringLiteral("\"%1\"").arg(i);
    for (int i = 101; i <= 175; ++i)
        b2Columns << QStringLiteral("\"%1\"").arg(i);
    QSqlQuery ide(main.handle()), answer(main.handle()), b2(main.handle()), scores(main.handle());
    ASSERT_TRUE(ide.prepare("INSERT INTO IDE (Code, FName, LName, Jens, Sen, \"Group\", \"Date\", Taf) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    ASSERT_TRUE(answer.prepare(QStringLiteral("INSERT INTO Answer (%1) VALUES (%2)")
                                   .arg(answerColumns.join(u','), QStringList(101, "?").join(u','))));
    ASSERT_TRUE(b2.prepare(
        QStringLiteral("INSERT INTO B2 (%1) VALUES (%2)").arg(b2Columns.join(u','), QStringList(77, "?").join(u','))));
    ASSERT_TRUE(scores.prepare("INSERT INTO nahaee (Code, \"Group\", SEN, x, \"1\") VALUES (?, ?, ?, ?, ?)"));
    for (int n = 0; n < count; ++n) {
        const QString code = n % 10 == 0 ? QStringLiteral("00%1").arg(n) : QString::number(n);
        const QString group = QString(QChar(u'A' + n % 7));
        ide.addBindValue(code);
        ide.addBindValue(QStringLiteral("نام%1").arg(n));
        // Tabs, backslashes and line ends travel as they are.
        ide.addBindValue(n % 7 ? QStringLiteral("خانوادگي %1 ي ك").arg(n % 97) : QStringLiteral("a\\b\tc\\N\n"));
        ide.addBindValue(n % 2 ? QStringLiteral("مرد") : QStringLiteral("زن"));
        ide.addBindValue(QStringLiteral("0%1").arg(18 + n % 60));
        ide.addBindValue(group);
        ide.addBindValue("1401/03/07");
        ide.addBindValue(n % 5 == 0 ? QVariant(QStringLiteral("تفسير\r\nسطر %1").arg(n)) : QVariant());
        ASSERT_TRUE(ide.exec()) << ide.lastError().text().toStdString();
        answer.addBindValue(code);
        for (int i = 1; i <= 100; ++i)
            answer.addBindValue((n + i) % 11 == 0 ? QVariant() : QVariant(QString::number(1 + (n * i) % 2)));
        ASSERT_TRUE(answer.exec()) << answer.lastError().text().toStdString();
        b2.addBindValue(code);
        b2.addBindValue(group);
        for (int i = 101; i <= 175; ++i)
            b2.addBindValue((n + i) % 13 == 0 ? QString() : QString::number(1 + (n + i) % 2));
        ASSERT_TRUE(b2.exec()) << b2.lastError().text().toStdString();
        if (n % 3 == 0) {
            for (const QVariant& v : {QVariant(code), QVariant(group), QVariant("040"),
                                      QVariant(QString::number(n % 115)), QVariant("60.5")})
                scores.addBindValue(v);
            ASSERT_TRUE(scores.exec()) << scores.lastError().text().toStdString();
        }
    }
    ASSERT_TRUE(transaction.commit());
}

QStringList everyExaminee(Database& db)
{
    QStringList rows;
    QString error;
    EXPECT_TRUE(forEachExaminee(
        db,
        [&](const ExamineeRecord& r) {
            QStringList fields;
            for (const IdeField& f : ideFields())
                fields << r.person.*f.member;
            rows << fields.join(u'|') + u'#' + QStringList(r.answers.begin(), r.answers.end()).join(u',');
            return true;
        },
        &error))
        << error.toStdString();
    return rows;
}

QStringList finalScores(Database& db)
{
    QSqlQuery q(db.handle());
    QStringList rows;
    EXPECT_TRUE(
        q.exec(QStringLiteral("SELECT \"Code\", \"Group\", \"SEN\", \"x\", \"1\", \"Y\" FROM \"nahaee\" ORDER BY %1")
                   .arg(db.rowKey())));
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString(), q.value(5).isNull() ? "NULL" : q.value(5).toString());
    return rows;
}

// The number of IDE's rows as the server keeps it.
qint64 keptCount(Database& server)
{
    QSqlQuery q(server.handle());
    return q.exec("SELECT \"Rows\" FROM \"IDE_Count\"") && q.next() ? q.value(0).toLongLong() : -1;
}

class Migration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.ok());
        QString error;
        auto server = Database::openServer(m_server.settings(), &error);
        ASSERT_TRUE(server) << error.toStdString();
        ASSERT_TRUE(installServerSchema(*server, nullptr, &error)) << error.toStdString();
    }

    ServerDatabase m_server;
    ProgramFolder m_folder;
};

TEST_F(Migration, TenThousandExamineesArriveWholeAndTheLocalFileStays)
{
    {
        auto main = m_folder.open(DbFile::Main);
        generate(*main, 10000);
    }
    const QByteArray before = fileDigest(m_folder.file(DbFile::Main));
    QString error, output;
    ASSERT_TRUE(writeServerSettings(m_folder.path(), m_server.settings(), &error)) << error.toStdString();
    ASSERT_EQ(runCli(m_folder.path(), {"migrate-to-server"}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("IDE: 10000 rows copied and checked")) << output.toStdString();
    EXPECT_TRUE(output.contains("nahaee: 3334 rows copied and checked")) << output.toStdString();
    EXPECT_EQ(fileDigest(m_folder.file(DbFile::Main)), before);

    auto local = m_folder.open(DbFile::Main);
    auto server = openExamineeDatabase(m_folder.path(), &error);
    ASSERT_TRUE(server && server->isServer()) << error.toStdString();
    const QStringList mine = everyExaminee(*local);
    ASSERT_EQ(mine.size(), 10000);
    EXPECT_EQ(everyExaminee(*server), mine);
    EXPECT_EQ(finalScores(*server), finalScores(*local));
    EXPECT_EQ(loadExaminee(*server, "0010")->person.code, "0010");
    EXPECT_EQ(savedInterpretation(*server, "5"), savedInterpretation(*local, "5"));

    // The copy counted itself: the count the server keeps is exact and goes on from there.
    EXPECT_EQ(keptCount(*server), 10000);
    // Registration goes on after the copied rows: the next examinee is the one added last.
    Demographics next;
    next.code = "20000";
    ASSERT_TRUE(createExaminee(*server, next, &error)) << error.toStdString();
    EXPECT_EQ(lastAddedCode(*server), QString("20000"));
    EXPECT_EQ(keptCount(*server), 10001);
    EXPECT_EQ(examineeCount(*server), 10001);
}

struct RefusalCase {
    const char* name;
    QStringList localSql;  // on the main file before the move
    QStringList serverSql; // as the server's superuser before the move
    const char* messagePart;
    int serverRows = 0; // rows the server held before the move
    int keptRows = -1;  // the count the server keeps afterwards, when it is not IDE's rows
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MigrationRefusal : public Migration, public ::testing::WithParamInterface<RefusalCase> {};

// A move that cannot be made whole leaves the server's tables empty and says why.
TEST_P(MigrationRefusal, LeavesTheServerEmpty)
{
    const RefusalCase& c = GetParam();
    {
        auto main = m_folder.open(DbFile::Main);
        generate(*main, 50);
        for (const QString& sql : c.localSql)
            ASSERT_TRUE(main->exec(sql)) << main->lastError().toStdString();
    }
    QString error, output;
    ASSERT_TRUE(m_server.adminExec(c.serverSql, &error)) << error.toStdString();
    ASSERT_TRUE(writeServerSettings(m_folder.path(), m_server.settings(), &error)) << error.toStdString();
    EXPECT_EQ(runCli(m_folder.path(), {"migrate-to-server"}, &output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("انتقال آزمودني ها به سرور")) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8(c.messagePart))) << output.toStdString();

    auto server = openExamineeDatabase(m_folder.path(), &error);
    ASSERT_TRUE(server) << error.toStdString();
    int rowsLeft = 0;
    for (const char* table : {"IDE", "Answer", "B2", "nahaee"}) {
        if (!server->hasTable(table))
            continue;
        QSqlQuery q(server->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table))) && q.next());
        rowsLeft += q.value(0).toInt();
    }
    EXPECT_EQ(rowsLeft, c.serverRows);
    if (server->hasTable("IDE")) {
        EXPECT_EQ(keptCount(*server), c.keptRows >= 0 ? c.keptRows : c.serverRows); // the copy's count rolled back
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MigrationRefusal,
    ::testing::Values(
        RefusalCase{"serverNotEmpty", {}, {"INSERT INTO \"IDE\" (\"Code\") VALUES ('1')"}, "خالي نيست", 1},
        RefusalCase{"codeTwiceInTheFile", {"INSERT INTO IDE (Code) VALUES ('7')"}, {}, "بيش از يک بار"},
        // The server fails half way (the last table): the tables copied before it go too.
        RefusalCase{"serverFailsHalfWay",
                    {},
                    {"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'disk full'; END $$",
                     "CREATE TRIGGER refuse BEFORE INSERT ON \"nahaee\" FOR EACH ROW EXECUTE FUNCTION refuse()"},
                    "disk full"},
        RefusalCase{"noServerTables", {}, {"DROP TABLE \"B2\""}, "install --server"},
        // A count changed behind the program's back does not agree with the rows copied.
        RefusalCase{"keptCountWrong", {}, {"UPDATE \"IDE_Count\" SET \"Rows\" = 5"}, "سرور نگه مي دارد", 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
