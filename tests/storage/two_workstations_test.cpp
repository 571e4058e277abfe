// Two workstation processes of one clinic on one PostgreSQL server, at the same time: each registers
// examinees with the next suggested code, administers, scores and looks them up. Nothing may be lost
// or doubled: every examinee has one code, one row in each table, its own answers and its scores.
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/pg_server.h"
#include "support/program_folder.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;

namespace {

struct Registered {
    QString code;
    int taken = 0;
    QString answers;
};

QList<Registered> linesOf(QProcess& process)
{
    QList<Registered> list;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3)
            list.append({QString::fromUtf8(parts[0]), parts[1].toInt(), QString::fromUtf8(parts[2])});
    }
    return list;
}

TEST(TwoWorkstationProcesses, RegisterAdministerScoreAndLookUpWithoutALostOrDoubledRow)
{
    ServerDatabase server;
    ASSERT_TRUE(server.ok());
    ProgramFolder reception, room;
    QString error;
    for (const ProgramFolder* folder : {&reception, &room})
        ASSERT_TRUE(writeServerSettings(folder->path(), server.settings(), &error)) << error.toStdString();
    auto db = openExamineeDatabase(reception.path(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_TRUE(installServerSchema(*db, nullptr, &error)) << error.toStdString();

    constexpr int kEach = 25;
    QProcess first, second;
    for (QProcess* p : {&first, &second})
        p->setProcessChannelMode(QProcess::SeparateChannels);
    first.start(QStringLiteral(VELOR_WORKSTATION),
                {reception.path(), QStringLiteral("reception"), QString::number(kEach)});
    second.start(QStringLiteral(VELOR_WORKSTATION), {room.path(), QStringLiteral("room"), QString::number(kEach)});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QList<Registered> all = linesOf(first) + linesOf(second);
    ASSERT_EQ(all.size(), 2 * kEach);

    QSet<QString> codes;
    int taken = 0;
    for (const Registered& r : all) {
        codes.insert(r.code);
        taken += r.taken;
    }
    EXPECT_EQ(codes.size(), 2 * kEach) << "a code was given twice";
    // The codes run on without a gap: every suggestion either was saved or moved on to the next.
    for (int code = 1; code <= 2 * kEach; ++code)
        EXPECT_TRUE(codes.contains(QString::number(code))) << code;
    std::printf("suggested codes taken by the other workstation: %d\n", taken);

    for (const char* table : {"IDE", "Answer", "B2", "nahaee"}) {
        QSqlQuery q(db->handle());
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"Code\") FROM %1").arg(quoteIdentifier(table))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2 * kEach) << table;
        EXPECT_EQ(q.value(1).toInt(), 2 * kEach) << table;
    }
    for (const Registered& r : all) {
        const std::optional<ExamineeRecord> record = loadExaminee(*db, r.code);
        ASSERT_TRUE(record) << r.code.toStdString();
        QString stored;
        for (const QString& answer : record->answers)
            stored += answer.isEmpty() ? QStringLiteral("0") : answer;
        EXPECT_EQ(stored, r.answers) << r.code.toStdString();
    }
    ExamineeListing listing(*db);
    EXPECT_EQ(listing.count(), 2 * kEach);
}

} // namespace
