#pragma once

#include "common/messages.h"
#include "shell/ui/main_window.h"
#include "storage/database.h"
#include "support/services_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <memory>

namespace velor::testing {

// The main window's fixture: the recording services, and modal windows that are only recorded.
struct ShellFixture : ServicesFixture {
    QStringList modalWindows; // objectNames of the modal windows the shell opened

    widgetkit::Services services()
    {
        widgetkit::Services s = ServicesFixture::services();
        s.runModal = [this](QDialog& dialog) {
            modalWindows.append(dialog.objectName());
            return int(QDialog::Rejected);
        };
        return s;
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
    auto window = std::make_unique<shell::MainWindow>(f.services());
    QString error;
    EXPECT_TRUE(window->load(&error)) << error.toStdString();
    window->show();
    return window;
}

inline void click(QWidget* window, const char* name)
{
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// An examinee with an IDE row (code and first name) and an Answer row, but no B2 row yet.
inline void addExaminee(Database& db, const QString& code)
{
    ASSERT_TRUE(db.insertRow(QStringLiteral("IDE"), {QStringLiteral("Code"), QStringLiteral("FName")},
                             {code, QStringLiteral("سارا")}))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.insertRow(QStringLiteral("Answer"), {QStringLiteral("Code")}, {code}));
}

inline QStringList examineeCodes(Database& db)
{
    QStringList codes;
    QSqlQuery q(db.handle());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT Code FROM IDE ORDER BY rowid")));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

} // namespace velor::testing
