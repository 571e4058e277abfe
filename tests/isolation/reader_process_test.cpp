// The reader process: real velor-reader runs on real files, and stand-in programs that hang, crash
// or talk nonsense, to show that each costs a refusal and never this process.
#include "isolation/reader_process.h"
#include "reader/outside_reading.h"
#include "support/capture_fixtures.h"
#include "support/irregular_files.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velor;
using namespace velor::isolation;
using namespace velor::reader;
using namespace velor::testing;
using Outcome = ReadResult::Outcome;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(VELOR_TEST_FIXTURES "/") + QLatin1String(name);
}

// Points VELOR_READER at another program for the lifetime of the object.
struct ReaderOverride {
    explicit ReaderOverride(const QString& program) : m_saved(qgetenv("VELOR_READER"))
    {
        qputenv("VELOR_READER", QFile::encodeName(program));
    }
    ~ReaderOverride() { qputenv("VELOR_READER", m_saved); }
    QByteArray m_saved;
};

// A stand-in reader: a shell script with the given body.
QString script(const QTemporaryDir& dir, const char* name, const QByteArray& body)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(ReaderProcess, JudgesRealFilesInASeparateProcess)
{
    ProgramFolder folder;
    const ReadResult workbook = readIsolated(FileKind::Workbook, fixture("../capture/fixtures/answers.xls"));
    ASSERT_EQ(workbook.outcome, Outcome::Read) << workbook.detail.toStdString();
    EXPECT_EQ(workbook.answers[0], "2");

    // This file once crashed the .xls reader; its FAT sends the workbook stream out of the file,
    // and the reader now says so and refuses it.
    const ReadResult hostile = readIsolated(FileKind::Workbook, fixture("hostile/xls-crashes-reader.xls"));
    EXPECT_EQ(hostile.outcome, Outcome::Refused);
    EXPECT_TRUE(hostile.detail.contains("out of range")) << hostile.detail.toStdString();
    EXPECT_EQ(toWorkbookImport(hostile).message().caption, "Error A4");

    const struct {
        const char* file;
        const char* reason;
    } backups[] = {
        {"hostile/backup-with-triggers.mdbB", "تريگر"},
        {"hostile/backup-missing-tables.mdbB", "جدول"},
    };
    for (const auto& b : backups) {
        const ReadResult read = readIsolated(FileKind::Backup, fixture(b.file));
        EXPECT_EQ(read.outcome, Outcome::Refused) << b.file;
        EXPECT_TRUE(read.reason.contains(QString::fromUtf8(b.reason))) << read.reason.toStdString();
    }
    EXPECT_EQ(readIsolated(FileKind::Backup, folder.file(DbFile::Main)).outcome, Outcome::Read);
    EXPECT_EQ(readIsolated(FileKind::AnswerFile, folder.file(DbFile::Staging)).outcome, Outcome::Read);
    EXPECT_EQ(readIsolated(FileKind::AnswerFile, folder.file(DbFile::Main)).outcome, Outcome::Refused);
}

// A workbook whose shared string inflates to 15 MiB (under the part cap) is read under the normal
// memory limit and ends the reader under a small one.
// Only regular files reach a reader, and telling a file's kind never opens anything else: a FIFO
// would hold the open until a writer came.
TEST(ReaderProcess, RefusesWhatIsNotARegularFileWithoutOpeningIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("answers.VELOR");
    ASSERT_TRUE(makeFifo(fifo));
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link.xlsx")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mdbB"));
    struct Case {
        QString path;
        QString reason;
    };
    const QList<Case> cases = {
        {fifo, "FIFO"}, {dir.filePath("link.xlsx"), "FIFO"}, {dir.filePath("folder.mdbB"), "پوشه"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FifoWatchdog watchdog(fifo);
        FileKind guessed;
        EXPECT_TRUE(guessKind(c.path, &guessed)); // from the name alone
        for (FileKind kind : {FileKind::Workbook, FileKind::AnswerFile, FileKind::Backup}) {
            const ReadResult read = readIsolated(kind, c.path);
            EXPECT_EQ(read.outcome, Outcome::Refused);
            EXPECT_TRUE(read.reason.contains(c.reason)) << read.reason.toStdString();
            // The reader refuses them the same way when it is started on one.
            const ReadResult inReader = readOutsideFile(kind, c.path);
            EXPECT_EQ(inReader.outcome, Outcome::Refused);
            EXPECT_TRUE(inReader.reason.contains(c.reason)) << inReader.reason.toStdString();
        }
        EXPECT_FALSE(watchdog.fired()) << "something waited on the FIFO";
    }
}

TEST(ReaderProcess, AReaderBeyondItsMemoryLimitIsARefusal)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized reader runs without its address-space limit";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xlsx");
    const QByteArray shared = R"(<?xml version="1.0"?><sst><si><t>)" + QByteArray(15 << 20, 'x') + "</t></si></sst>";
    ASSERT_TRUE(
        writeZip(path, minimalPackage(worksheetXml(R"(<row r="3"><c r="Z3" t="s"><v>0</v></c></row>)"), shared)));
    ReaderLimits normal = ReaderLimits::forKind(FileKind::Workbook);
    normal.wallMilliseconds = 60'000; // a busy machine must not turn this into a timeout
    normal.cpuSeconds = 30;
    EXPECT_EQ(readIsolated(FileKind::Workbook, path, normal).outcome, Outcome::WrongMarker);
    ReaderLimits small = normal;
    small.memoryBytes = 120 << 20;
    const ReadResult read = readIsolated(FileKind::Workbook, path, small);
    EXPECT_EQ(read.outcome, Outcome::Failed);
    EXPECT_EQ(read.reason, "خواندن فايل با خطا متوقف شد.");
}

TEST(ReaderProcess, CrashesHangsNonsenseAndCancelsBecomeRefusals)
{
    QTemporaryDir dir;
    // Only the hanging reader is given a short time; the others end on their own, however busy
    // the machine is.
    ReaderLimits shortTime = ReaderLimits::forKind(FileKind::Workbook);
    shortTime.wallMilliseconds = 800;
    ReaderLimits longTime = ReaderLimits::forKind(FileKind::Workbook);
    longTime.wallMilliseconds = 60'000;
    const struct {
        const char* name;
        QByteArray body;
        const char* reason;
        const ReaderLimits& limits;
    } cases[] = {
        {"hangs", "exec sleep 30", "بيش از زمان مجاز", shortTime},
        {"crashes", "kill -SEGV $$", "با خطا متوقف شد", longTime},
        {"says nonsense", "echo '{\"outcome\": \"read\", \"answers\": [\"2\"]}'", "با خطا متوقف شد", longTime},
        {"fails", "exit 3", "با خطا متوقف شد", longTime},
        {"floods", "exec yes", "با خطا متوقف شد", longTime},
    };
    for (const auto& c : cases) {
        ReaderOverride reader(script(dir, c.name, c.body));
        const ReadResult read = readIsolated(FileKind::Workbook, fixture("../capture/fixtures/answers.xls"), c.limits);
        EXPECT_EQ(read.outcome, Outcome::Failed) << c.name;
        EXPECT_TRUE(read.reason.contains(QString::fromUtf8(c.reason))) << c.name << ": " << read.reason.toStdString();
    }
    {
        ReaderOverride reader(dir.filePath("no-such-reader"));
        EXPECT_TRUE(
            readIsolated(FileKind::Workbook, fixture("../capture/fixtures/answers.xls")).reason.contains("اجرا نشد"));
    }

    // Killed in the middle of its work, and cancelled by the user.
    ReaderOverride reader(script(dir, "slow", "exec sleep 30"));
    const ReadResult killed = readIsolated(FileKind::Backup, fixture("hostile/backup-with-triggers.mdbB"),
                                           ReaderLimits::forKind(FileKind::Backup), [](ReaderProcess& process) {
                                               ASSERT_GT(process.processId(), 0);
                                               ::kill(pid_t(process.processId()), SIGKILL);
                                           });
    EXPECT_EQ(killed.outcome, Outcome::Failed);
    EXPECT_EQ(killed.reason, "خواندن فايل با خطا متوقف شد.");
    const ReadResult cancelled =
        readIsolated(FileKind::Backup, fixture("hostile/backup-with-triggers.mdbB"),
                     ReaderLimits::forKind(FileKind::Backup), [](ReaderProcess& process) { process.cancel(); });
    EXPECT_EQ(cancelled.outcome, Outcome::Failed);
    EXPECT_EQ(cancelled.reason, "خواندن فايل لغو شد.");
}

// A confined reader may read but write nothing, anywhere.
TEST(ReaderProcess, AConfinedReaderCannotWrite)
{
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.filePath("written"));
    const QByteArray existing = QFile::encodeName(fixture("hostile/README.md"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QString how = confineReader(0, 0);
        if (!how.contains("Landlock ABI"))
            ::_exit(77);
        const int created = ::open(target.constData(), O_WRONLY | O_CREAT, 0600);
        const int read = ::open(existing.constData(), O_RDONLY);
        ::_exit(created < 0 && read >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "this kernel has no Landlock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("written")));
}

} // namespace
