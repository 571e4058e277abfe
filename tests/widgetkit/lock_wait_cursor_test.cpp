#include "widgetkit/lock_wait_cursor.h"

#include "storage/database.h"
#include "support/program_folder.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace velor;
using namespace velor::testing;

// A statement that waits for a file another program holds shows the busy cursor for the wait, and
// the cursor goes back once the window's event loop runs again.
TEST(LockWaitCursor, ShowsTheBusyCursorWhileAStatementWaitsForAnotherProgramsLock)
{
    ProgramFolder folder;
    std::unique_ptr<Database> main = folder.open(DbFile::Main);
    ASSERT_TRUE(main);
    widgetkit::showBusyCursorWhileWaitingForLocks();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Without a wait, nothing changes.
    ASSERT_TRUE(main->exec("UPDATE IDE SET FName = 'a' WHERE 0"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    std::atomic<bool> locked{false};
    std::thread writer([&] {
        QString error;
        std::unique_ptr<Database> other = Database::open(main->path(), &error);
        const bool holding = other && other->transaction();
        EXPECT_TRUE(holding) << error.toStdString();
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (holding) {
            EXPECT_TRUE(other->commit());
        }
    });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool waited = main->transaction();
    writer.join();
    ASSERT_TRUE(waited) << main->lastError().toStdString();
    ASSERT_TRUE(main->commit());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Database::setLockWaitHook(nullptr);
}
