#pragma once

// What the answer-sheet and file windows are driven with: a program folder with examinees, a
// message recorder, and dialogs that answer from a queue instead of waiting for a user.

#include "capture/answer_set.h"
#include "support/window_fixture.h"
#include "widgetkit/services.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <optional>

namespace velor::testing {

// File names and typed codes are queued by the test; an empty queue answers as a cancelled dialog.
class QueuedDialogs : public widgetkit::Dialogs {
public:
    struct Call {
        QString caption;
        QString text; // the prompt, or the file filter
        QString path; // the proposed file of a save dialog
    };

    QQueue<QString> fileNames;
    QQueue<std::optional<QString>> texts;
    QList<Call> fileCalls;
    QList<Call> textCalls;

    QString openFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override
    {
        fileCalls.append({caption, filter});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed, const QString& filter) override
    {
        fileCalls.append({caption, filter, proposed});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt) override
    {
        textCalls.append({title, prompt});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
};

struct CaptureWindowFixture : WindowFixture {
    QueuedDialogs dialogs;
    QList<QUrl> openedUrls;

    widgetkit::Services captureServices()
    {
        widgetkit::Services s = services();
        s.dialogs = &dialogs;
        s.openUrl = [this](const QUrl& url) { openedUrls.append(url); };
        return s;
    }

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

    void storeDirectly(const QString& code, int item, const QString& answer)
    {
        TableView view(*main, answers::tableOf(item));
        ASSERT_TRUE(view.filter(QStringLiteral("Code"), code) && view.hasRow());
        ASSERT_TRUE(view.setValue(answers::fieldOf(item), answer));
        ASSERT_TRUE(view.commit()) << view.lastError().toStdString();
    }

    // Makes every later write to the B2 table fail, as a full disk or a locked file would.
    void breakWritesToB2()
    {
        sql(QStringLiteral(
            "CREATE TRIGGER refuse_b2 BEFORE UPDATE ON B2 BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    }
    void repairWritesToB2() { sql(QStringLiteral("DROP TRIGGER refuse_b2")); }
};

} // namespace velor::testing
