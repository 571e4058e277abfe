#pragma once

#include "storage/database.h"
#include "support/program_folder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace velor::testing {

// Examinee rows written and read straight in a database, as a test sets them up and checks them;
// no widgets, so the core's tests use it as the windows' fixtures do.
struct ExamineeRows {
    struct Person {
        QString code;
        QString firstName;
        QString lastName;
        QString group;
    };

    // An examinee as registration leaves one: the IDE row and, unless told otherwise, the empty
    // Answer row and the B2 row with the group.
    static void add(Database& main, const Person& p, bool withAnswerRows = true)
    {
        ASSERT_TRUE(main.insertRow(
            QStringLiteral("IDE"),
            {"Code", "FName", "LName", "Group", "Jens", "Sen", "Taahol", "Tahsil", "admition", "Date", "Time"},
            {p.code, p.firstName, p.lastName, p.group, QStringLiteral("زن"), QStringLiteral("34"),
             QStringLiteral("مجرد"), QStringLiteral("ليسانس"), QStringLiteral("غير بستري"),
             QStringLiteral("1403/02/11"), QStringLiteral("10:15:00")}))
            << main.lastError().toStdString();
        if (!withAnswerRows)
            return;
        ASSERT_TRUE(main.insertRow(QStringLiteral("Answer"), {QStringLiteral("Code")}, {p.code}));
        ASSERT_TRUE(
            main.insertRow(QStringLiteral("B2"), {QStringLiteral("Code"), QStringLiteral("Group")}, {p.code, p.group}));
    }

    static int count(Database& main, const QString& table, const QString& code)
    {
        QSqlQuery q(main.handle());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE Code = ?").arg(table));
        q.addBindValue(code);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toInt();
    }

    // The field of the code's first row in the table, as stored.
    static QString field(Database& main, const QString& table, const QString& code, const QString& name)
    {
        QSqlQuery q(main.handle());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE Code = ? ORDER BY rowid LIMIT 1").arg(name, table));
        q.addBindValue(code);
        EXPECT_TRUE(q.exec() && q.next()) << table.toStdString() << " " << code.toStdString();
        return q.value(0).toString();
    }

    static void run(Database& main, const QString& statement)
    {
        QSqlQuery q(main.handle());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
};

// A program folder with its main database open, for tests of the logic that need examinee rows.
struct ExamineeFolder {
    ProgramFolder folder;
    std::unique_ptr<Database> main = folder.open(DbFile::Main);

    void addExaminee(const ExamineeRows::Person& p, bool withAnswerRows = true)
    {
        ExamineeRows::add(*main, p, withAnswerRows);
    }
    void sql(const QString& statement) { ExamineeRows::run(*main, statement); }
};

} // namespace velor::testing
