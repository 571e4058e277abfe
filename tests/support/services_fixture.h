#pragma once

// What every window test is driven with: a program folder, a message recorder, and dialogs that
// answer from a queue instead of waiting for a user.

#include "common/messages.h"
#include "support/program_folder.h"
#include "widgetkit/services.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace velor::testing {

// The dialog seam of the tests: file names and typed texts come from queues (an empty queue
// answers as a cancelled dialog), and every dialog asked for is recorded.
class QueuedDialogs : public widgetkit::Dialogs {
public:
    struct Call {
        QString kind; // "open", "save" or "ask"
        QString caption;
        QString text; // the file filter, or the prompt of a question
        QString path; // the start folder or the proposed file
    };

    QString openFileName(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        calls.append({QStringLiteral("open"), caption, filter, folder});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed, const QString& filter) override
    {
        calls.append({QStringLiteral("save"), caption, filter, proposed});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt) override
    {
        calls.append({QStringLiteral("ask"), title, prompt, QString()});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }

    // The file dialogs asked for, in order.
    QList<Call> fileCalls() const { return callsOf({QStringLiteral("open"), QStringLiteral("save")}); }
    // The questions asked for a typed text, in order.
    QList<Call> textCalls() const { return callsOf({QStringLiteral("ask")}); }

    QQueue<QString> fileNames;
    QQueue<std::optional<QString>> texts;
    QList<Call> calls;

private:
    QList<Call> callsOf(const QStringList& kinds) const
    {
        QList<Call> list;
        for (const Call& c : calls)
            if (kinds.contains(c.kind))
                list.append(c);
        return list;
    }
};

// A program folder with the services a window needs, all recording: messages, dialogs and the
// addresses the window asked to open. The version file is never reachable.
struct ServicesFixture {
    ProgramFolder folder;
    RecordingSink messages;
    QueuedDialogs dialogs;
    QList<QUrl> opened;

    widgetkit::Services services()
    {
        widgetkit::Services s;
        s.folder = folder.path();
        s.messages = &messages;
        s.dialogs = &dialogs;
        s.web.versionFile = QUrl(QStringLiteral("http://127.0.0.1:1/version.txt"));
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        return s;
    }

    // Leaves a window holding work not stored (`leave`: its exit button, its frame, its Esc),
    // answering the question asked first with `answer`, and checks that it is the program's one
    // question before work is dropped: save, let go, or go back, going back being the default.
    void leaveUnsavedWork(MessageAnswer answer, const std::function<void()>& leave)
    {
        const qsizetype before = messages.messages.size();
        messages.queueAnswer(answer);
        leave();
        ASSERT_GT(messages.messages.size(), before) << "nothing was asked";
        const Message& question = messages.messages[before];
        EXPECT_EQ(question.buttons, MessageButtons::SaveDiscardBack) << question.text.toStdString();
        EXPECT_EQ(question.defaultAnswer, MessageAnswer::Back) << question.text.toStdString();
        EXPECT_FALSE(question.isSelfClosing());
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Message& m : messages.messages)
            list << m.text;
        return list;
    }
};

} // namespace velor::testing
