#pragma once

#include "common/messages.h"
#include "shell/main_window.h"
#include "support/program_folder.h"
#include "widgetkit/services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPushButton>
#include <QQueue>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

namespace velor::testing {

// The dialog seam of the tests: answers come from queues, every question is recorded.
class QueuedDialogs : public widgetkit::Dialogs {
public:
    struct Call {
        QString kind; // "open", "save" or "ask"
        QString caption;
        QString path; // start folder or proposed path
        QString filter;
    };

    QString openFileName(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        calls.append({QStringLiteral("open"), caption, folder, filter});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed, const QString& filter) override
    {
        calls.append({QStringLiteral("save"), caption, proposed, filter});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt) override
    {
        calls.append({QStringLiteral("ask"), title, prompt, QString()});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }

    QQueue<QString> fileNames;
    QQueue<std::optional<QString>> texts;
    QList<Call> calls;
};

// A program folder with the services a window needs, all recording.
struct ShellFixture {
    ProgramFolder folder;
    RecordingSink messages;
    QueuedDialogs dialogs;
    QList<QUrl> opened;
    QStringList modalWindows; // objectNames of the modal windows the shell opened

    widgetkit::Services services()
    {
        widgetkit::Services s;
        s.folder = folder.path();
        s.messages = &messages;
        s.dialogs = &dialogs;
        s.web.versionFile = QUrl(QStringLiteral("http://127.0.0.1:1/version.txt"));
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        s.runModal = [this](QDialog& dialog) {
            modalWindows.append(dialog.objectName());
            return int(QDialog::Rejected);
        };
        return s;
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Message& m : messages.messages)
            list << m.text;
        return list;
    }
};

// Processes events until the condition holds; false when it never did (a guard, not a timing).
inline bool waitUntil(const std::function<bool()>& condition, int guardMs = 10000)
{
    QDeadlineTimer guard(guardMs);
    while (!condition()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the deletions windows asked for with deleteLater().
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The main window loaded on the fixture's program folder and shown.
inline std::unique_ptr<shell::MainWindow> loadedWindow(ShellFixture& f)
{
    auto frm1 = std::make_unique<shell::MainWindow>(f.services());
    QString error;
    EXPECT_TRUE(frm1->load(&error)) << error.toStdString();
    frm1->show();
    return frm1;
}

inline void click(QWidget* window, const char* name)
{
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void addExaminee(Database& db, const QString& code)
{
    TableView ide(db, QStringLiteral("IDE"));
    ide.addNew();
    ide.setValue(QStringLiteral("Code"), code);
    ide.setValue(QStringLiteral("FName"), QStringLiteral("سارا"));
    ASSERT_TRUE(ide.commit()) << ide.lastError().toStdString();
    TableView answer(db, QStringLiteral("Answer"));
    answer.addNew();
    answer.setValue(QStringLiteral("Code"), code);
    ASSERT_TRUE(answer.commit());
}

inline QStringList examineeCodes(Database& db)
{
    QStringList codes;
    TableView ide(db, QStringLiteral("IDE"));
    for (bool ok = ide.hasRow(); ok; ok = ide.moveNext())
        codes << ide.text(QStringLiteral("Code"));
    return codes;
}

} // namespace velor::testing
