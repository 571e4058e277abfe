#pragma once

// What the answer-sheet and file windows are driven with besides the window fixture: the stored
// answers read and written past the windows, and the question asked before unsaved answers go.

#include "capture/answer_set.h"
#include "common/messages.h"
#include "support/window_fixture.h"

#include <QSqlError>
#include <QString>
#include <functional>

namespace velor::testing {

// The answers to the question asked before answers not stored yet are dropped, and what each leads
// to when the window held "yes" for item 1: whether the window goes, and what item 1 then holds.
struct UnsavedAnswersCase {
    const char* how;
    MessageAnswer answer;
    bool closes;
    const char* storedItem1;
};
inline const UnsavedAnswersCase kUnsavedAnswersCases[] = {
    {"back", MessageAnswer::Back, false, ""},
    {"discard", MessageAnswer::Discard, true, ""},
    {"save", MessageAnswer::Save, true, "2"},
};

struct CaptureWindowFixture : WindowFixture {
    // The stored answer of an item, as the scoring reads it.
    QString stored(const QString& code, int item)
    {
        return fieldOf(answers::tableOf(item), code, answers::fieldOf(item));
    }

    capture::AnswerSet allStored(const QString& code)
    {
        capture::AnswerSet set;
        for (int item = 1; item <= answers::kItemCount; ++item)
            set[size_t(item - 1)] = stored(code, item);
        return set;
    }

    // Writes an item's stored text as it is, blanks included, past the program's own writers.
    void storeDirectly(const QString& code, int item, const QString& answer)
    {
        QSqlQuery q(main->handle());
        q.prepare(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE Code = ?")
                      .arg(answers::tableOf(item), answers::fieldOf(item)));
        q.addBindValue(answer);
        q.addBindValue(code);
        ASSERT_TRUE(q.exec() && q.numRowsAffected() == 1) << q.lastError().text().toStdString();
    }

    // Makes every later write to the B2 table fail, as a full disk or a locked file would.
    void breakWritesToB2()
    {
        sql(QStringLiteral(
            "CREATE TRIGGER refuse_b2 BEFORE UPDATE ON B2 BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    }
    void repairWritesToB2() { sql(QStringLiteral("DROP TRIGGER refuse_b2")); }

    // Leaves a window holding answers not stored for `code` (`leave`: its exit button, its frame),
    // answering the question asked first with `answer`, and checks that question.
    void leaveUnsavedAnswers(const QString& code, MessageAnswer answer, const std::function<void()>& leave)
    {
        const qsizetype before = messages.messages.size();
        leaveUnsavedWork(answer, leave);
        ASSERT_GT(messages.messages.size(), before);
        EXPECT_TRUE(messages.messages[before].text.contains(code));
    }
};

} // namespace velor::testing
