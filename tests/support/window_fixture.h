#pragma once

#include "common/messages.h"
#include "storage/database.h"
#include "support/program_folder.h"
#include "widgetkit/services.h"

#include <QKeyEvent>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace velor::testing {

// A program folder with its main database open and the services a window needs, recording every
// message and answering questions from a queue.
struct WindowFixture {
    ProgramFolder folder;
    RecordingSink messages;
    std::unique_ptr<Database> main = folder.open(DbFile::Main);

    widgetkit::Services services()
    {
        widgetkit::Services s;
        s.folder = folder.path();
        s.messages = &messages;
        return s;
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Message& m : messages.messages)
            list << m.text;
        return list;
    }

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
        TableView ide(*main, QStringLiteral("IDE"));
        ide.addNew();
        ide.setValue(QStringLiteral("Code"), p.code);
        ide.setValue(QStringLiteral("FName"), p.firstName);
        ide.setValue(QStringLiteral("LName"), p.lastName);
        ide.setValue(QStringLiteral("Group"), p.group);
        ide.setValue(QStringLiteral("Jens"), QStringLiteral("زن"));
        ide.setValue(QStringLiteral("Sen"), QStringLiteral("34"));
        ide.setValue(QStringLiteral("Taahol"), QStringLiteral("مجرد"));
        ide.setValue(QStringLiteral("Tahsil"), QStringLiteral("ليسانس"));
        ide.setValue(QStringLiteral("admition"), QStringLiteral("غير بستري"));
        ide.setValue(QStringLiteral("Date"), QStringLiteral("1403/02/11"));
        ide.setValue(QStringLiteral("Time"), QStringLiteral("10:15:00"));
        ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
        if (!withAnswerRows)
            return;
        TableView answer(*main, QStringLiteral("Answer"));
        answer.addNew();
        answer.setValue(QStringLiteral("Code"), p.code);
        ASSERT_TRUE(answer.commit());
        TableView b2(*main, QStringLiteral("B2"));
        b2.addNew();
        b2.setValue(QStringLiteral("Code"), p.code);
        b2.setValue(QStringLiteral("Group"), p.group);
        ASSERT_TRUE(b2.commit());
    }

    int rowsOf(const QString& table, const QString& code)
    {
        QSqlQuery q(main->handle());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE Code = ?").arg(table));
        q.addBindValue(code);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toInt();
    }

    QString fieldOf(const QString& table, const QString& code, const QString& field)
    {
        TableView view(*main, table);
        view.filter(QStringLiteral("Code"), code);
        EXPECT_TRUE(view.hasRow()) << table.toStdString() << " " << code.toStdString();
        return view.text(field);
    }

    void sql(const QString& statement)
    {
        QSqlQuery q(main->handle());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
};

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
