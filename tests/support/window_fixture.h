#pragma once

#include "storage/database.h"
#include "support/examinee_rows.h"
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

    using Person = ExamineeRows::Person;

    // An examinee as registration leaves one: the IDE row and, unless told otherwise, the empty
    // Answer row and the B2 row with the group.
    void addExaminee(const Person& p, bool withAnswerRows = true) { ExamineeRows::add(*main, p, withAnswerRows); }
    int rowsOf(const QString& table, const QString& code) { return ExamineeRows::count(*main, table, code); }
    // The field of the code's first row in the table, as stored.
    QString fieldOf(const QString& table, const QString& code, const QString& field)
    {
        return ExamineeRows::field(*main, table, code, field);
    }
    void sql(const QString& statement) { ExamineeRows::run(*main, statement); }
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
