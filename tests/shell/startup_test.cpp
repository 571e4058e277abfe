/*
 * Starts the whole shell on a program folder made for each test and checks what a good, a broken,
 * a second and a crash-recovering start leave behind. A test alters the fixture's folder on disk,
 * builds a Shell from the fixture's services and calls start(). The outcome is then read from the
 * main window's widgets, from the recorded messages and by opening the database files again. The
 * folder must be altered before start(), because the load steps read and change it there.
 */
#include "support/shell_fixture.h"

#include "common/version.h"
#include "shell/single_instance.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>

using namespace velor;
using namespace velor::testing;
using velor::shell::MainWindow;
using velor::shell::Shell;

namespace {

const QString kRight77 = QStringLiteral("right text of 77");

// Tells whether the upgrade step has run. The connection is closed again on return, so it is not
// held open while a Shell starts.
bool hasTaf(ProgramFolder& folder)
{
    auto db = folder.open(DbFile::Main);
    return !db->column(QStringLiteral("IDE"), QStringLiteral("Taf")).isEmpty();
}

// A failed ASSERT_TRUE leaves this helper only: the failure is recorded, but the calling test goes
// on.
void dropTaf(ProgramFolder& folder)
{
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(db->exec(QStringLiteral("ALTER TABLE IDE DROP COLUMN Taf"))) << db->lastError().toStdString();
}

QString itemText(ProgramFolder& folder, int item)
{
    auto db = folder.open(DbFile::Main);
    TableView qus(*db, QStringLiteral("QUS"));
    qus.filter(QStringLiteral("ID"), QString::number(item));
    return qus.text(QStringLiteral("MATN"));
}

// The values are bound in the order of the question marks, text before ID, so Persian text needs
// no quoting.
void setItemText(ProgramFolder& folder, int item, const QString& text)
{
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE QUS SET MATN = ? WHERE ID = ?"), {text, item}));
}

} // namespace

// Gives each load step something to act on before start(), then looks for its effect afterwards.
// With everything in place the start must also stay silent, so no message may be recorded.
TEST(Startup, RunsEveryLoadStep)
{
    ShellFixture f;
    dropTaf(f.folder);
    // Read before the swap, since these are the texts that start() has to put back and that the
    // last checks compare with.
    const QString item77Text = itemText(f.folder, 77);
    const QString item78Text = itemText(f.folder, 78);
    setItemText(f.folder, 77, item78Text); // swapped, as older databases hold them
    setItemText(f.folder, 78, item77Text);
    {
        // The inner block closes this connection before the Shell starts on the same file.
        auto settings = f.folder.open(DbFile::Settings);
        ASSERT_TRUE(settings->exec(QStringLiteral("UPDATE Theme SET Name = ?, T2 = ?, T6 = ?, T7 = ?"),
                                   {QStringLiteral("کلينيک آرامش"), QStringLiteral("@aramesh"),
                                    QStringLiteral("021-555"), QStringLiteral("شماره پرونده")}));
    }
    QFile skinList(f.folder.file(QStringLiteral("skin/skin.txt")));
    ASSERT_TRUE(skinList.open(QIODevice::WriteOnly));
    // The line end belongs to the file, not to the number: skinNumber() has to come out as "7".
    skinList.write("7\r\n");
    skinList.close();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(f.folder.file(QStringLiteral("VELOR-Logo.jpg")), "JPG"));

    Shell run(f.services());
    ASSERT_TRUE(run.start()) << f.texts().join(u'\n').toStdString();
    MainWindow* window = run.mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "Frm1");
    EXPECT_EQ(window->findChild<QLabel*>("lblVersion")->text(), "VELOR 3.13");
    EXPECT_EQ(window->findChild<QLabel*>("lblClinic")->text(), QStringLiteral("کلينيک آرامش"));
    EXPECT_EQ(window->findChild<QPushButton*>("Command4")->text(), QStringLiteral("نمايش شماره پرونده"));
    EXPECT_EQ(window->codeLabelText(), QStringLiteral(":شماره پرونده"));
    QFile sheet7(f.folder.file(QStringLiteral("skin/7.skn")));
    ASSERT_TRUE(sheet7.open(QIODevice::ReadOnly));
    // Only the beginning is compared, so the window's style sheet may go on after the text of the
    // skin file.
    EXPECT_TRUE(window->styleSheet().startsWith(QString::fromUtf8(sheet7.readAll())));
    EXPECT_EQ(window->skinNumber(), "7");
    EXPECT_TRUE(hasTaf(f.folder));
    // Only T2 and T6 show up here, in that order and each with its own line end; T7 feeds the code
    // label and the button instead.
    EXPECT_EQ(window->contactBlock(), QStringLiteral("@aramesh\r\n021-555\r\n"));
    EXPECT_EQ(window->findChild<QLabel*>("Txtmosh")->text(), window->contactBlock());
    // The timer is checked for being armed, once and for 10 seconds, without waiting for it to
    // fire.
    EXPECT_TRUE(window->versionTimer().isActive());
    EXPECT_TRUE(window->versionTimer().isSingleShot());
    EXPECT_EQ(window->versionTimer().interval(), 10000);
    EXPECT_FALSE(window->logo().isNull());
    EXPECT_EQ(itemText(f.folder, 77), item77Text);
    EXPECT_EQ(itemText(f.folder, 78), item78Text);
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

// A start-up that cannot open its files stops before it changes anything, says which file, and
// leaves the folder free for the next start.
TEST(Startup, StopsOnAnIncompleteFolder)
{
    // One way to spoil the folder, with the text that the error message must contain for it.
    struct Case {
        const char* what;
        std::function<void(ProgramFolder&)> breakIt;
        QString named;
    };
    const QList<Case> cases = {
        {"main database missing", [](ProgramFolder& p) { QFile::remove(p.file(DbFile::Main)); },
         QStringLiteral("DBVELOR.mdb")},
        {"settings database missing", [](ProgramFolder& p) { QFile::remove(p.file(DbFile::Settings)); },
         QStringLiteral("velordd.adz")},
        {"table missing", [](ProgramFolder& p) { p.open(DbFile::Norms)->exec(QStringLiteral("DROP TABLE Test")); },
         QStringLiteral("Test")},
        {"skin list missing", [](ProgramFolder& p) { QFile::remove(p.file(QStringLiteral("skin/skin.txt"))); },
         QStringLiteral("skin.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        // The upgrade can only be looked for where the main database survives. The case is
        // recognised by its label, so a changed label in the list must be changed here too.
        const bool mainThere = QString(c.what) != "main database missing";
        if (mainThere)
            dropTaf(f.folder);
        c.breakIt(f.folder);
        Shell run(f.services());
        EXPECT_FALSE(run.start());
        EXPECT_EQ(run.mainWindow(), nullptr);
        // Asserted before first() is called, which must not be used on an empty list.
        ASSERT_EQ(f.messages.messages.size(), 1);
        const Message& m = f.messages.messages.first();
        EXPECT_EQ(m.caption, QStringLiteral("خطا"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_TRUE(m.text.contains(c.named)) << m.text.toStdString();
        if (mainThere) {
            EXPECT_FALSE(hasTaf(f.folder)) << "the upgrade ran before the files were checked";
        }
        // The failed Shell is still alive here, so start() itself must have given the lock back;
        // its destructor has not run yet.
        shell::SingleInstanceLock next(f.folder.path());
        EXPECT_TRUE(next.acquire());
    }
}

// Both shells live in this process and use the same folder, so the second start() meets the lock
// that the first still holds.
TEST(Startup, SecondCopyIsTurnedAway)
{
    ShellFixture f;
    Shell first(f.services());
    ASSERT_TRUE(first.start());
    // A copy the running program is writing: the second copy must leave it alone.
    const QString working = f.folder.file(QStringLiteral(".Logo.skn-a1B2c3"));
    QFile copy(working);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();

    RecordingSink secondMessages;
    // The same services with a sink of their own, so that the second copy's message is counted
    // apart from those of the first.
    widgetkit::Services services = f.services();
    services.messages = &secondMessages;
    Shell second(services);
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.mainWindow(), nullptr);
    ASSERT_EQ(secondMessages.messages.size(), 1);
    EXPECT_EQ(secondMessages.messages[0].text, QStringLiteral("برنامه در حال اجراست"));
    EXPECT_EQ(secondMessages.messages[0].caption, "Warnnig");
    EXPECT_EQ(secondMessages.messages[0].icon, MessageIcon::Information);
    ASSERT_TRUE(first.mainWindow());
    EXPECT_TRUE(first.mainWindow()->isVisible());
    EXPECT_TRUE(QFile::exists(working));
}

TEST(Startup, LockOfACrashedCopyIsTakenOver)
{
    ShellFixture f;
    // A lock file naming a process that has ended, as a crashed copy leaves it.
    QProcess finished;
    // A short process that ends by itself supplies a genuine process ID. The ID is read before
    // waitForFinished(), because QProcess reports 0 once the process has ended.
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForStarted());
    const qint64 deadPid = finished.processId();
    ASSERT_TRUE(finished.waitForFinished());
    {
        // QLockFile writes the file in its own format, so only the process ID has to be replaced
        // afterwards.
        QLockFile lock(shell::SingleInstanceLock::lockPath(f.folder.path()));
        ASSERT_TRUE(lock.tryLock(0));
        // Keep the file on disk after this object goes, naming the dead process.
        QFile file(shell::SingleInstanceLock::lockPath(f.folder.path()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        // The first line of the file is the process ID; the other lines stay as QLockFile wrote
        // them.
        lines[0] = QByteArray::number(deadPid);
        // unlock() deletes the file, so its content is read before this call and written back
        // after it. The lock object no longer holds anything then, and its destructor leaves the
        // new file in place.
        lock.unlock();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n'));
    }
    ASSERT_TRUE(QFile::exists(shell::SingleInstanceLock::lockPath(f.folder.path())));
    // What the crashed copy was writing is nobody's any more once the lock is taken over.
    const QString leftover = f.folder.file(QStringLiteral(".Logo.skn-a1B2c3"));
    QFile copy(leftover);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    Shell run(f.services());
    EXPECT_TRUE(run.start()) << f.texts().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
}
