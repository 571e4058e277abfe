#pragma once

#include "storage/database.h"
#include "support/services_fixture.h"

#include <QKeyEvent>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace velor::testing {

// The recording services with the program folder's main database open.
struct WindowFixture : ServicesFixture {
    std::unique_ptr<Database> main = folder.open(DbFile::Main);

    struct Person {
        QString code;
        QString firstName;
        QString lastName;
        QString group;
    };

    // An examinee as registration leaves one: the IDE row and, unless told otherwise, the empty
    // Answer row and the B2 row with the group.
    void addExaminee(const Person& p, bool withAnswerRows = true)
    {
        ASSERT_TRUE(main->insertRow(
            QStringLiteral("IDE"),
            {"Code", "FName", "LName", "Group", "Jens", "Sen", "Taahol", "Tahsil", "admition", "Date", "Time"},
            {p.code, p.firstName, p.lastName, p.group, QStringLiteral("زن"), QStringLiteral("34"),
             QStringLiteral("مجرد"), QStringLiteral("ليسانس"), QStringLiteral("غير بستري"),
             QStringLiteral("1403/02/11"), QStringLiteral("10:15:00")}))
            << main->lastError().toStdString();
        if (!withAnswerRows)
            return;
        ASSERT_TRUE(main->insertRow(QStringLiteral("Answer"), {QStringLiteral("Code")}, {p.code}));
        ASSERT_TRUE(main->insertRow(QStringLiteral("B2"), {QStringLiteral("Code"), QStringLiteral("Group")},
                                    {p.code, p.group}));
    }

    int rowsOf(const QString& table, const QString& code)
    {
        QSqlQuery q(main->handle());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE Code = ?").arg(table));
        q.addBindValue(code);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toInt();
    }

    // The field of the code's first row in the table, as stored.
    QString fieldOf(const QString& table, const QString& code, const QString& field)
    {
        QSqlQuery q(main->handle());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE Code = ? ORDER BY rowid LIMIT 1").arg(field, table));
        q.addBindValue(code);
        EXPECT_TRUE(q.exec() && q.next()) << table.toStdString() << " " << code.toStdString();
        return q.value(0).toString();
    }

    void sql(const QString& statement)
    {
        QSqlQuery q(main->handle());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
};

// The control of a window by its objectName; a missing one fails the test that asked.
template <typename T> T* childOf(const QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Types text into a widget key by key. Persian letters go one by one: QTest::keyClicks asserts
// on text outside Latin-1.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void pressKey(QWidget* widget, Qt::Key key, const QString& text = QString())
{
    QTest::sendKeyEvent(QTest::Click, widget, key, text, Qt::NoModifier);
}

} // namespace velor::testing
