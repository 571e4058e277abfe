#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELOR_CLI), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CliJalali, PrintsTheDateTextAlone)
{
    const struct {
        QStringList args;
        const char* line;
    } cases[] = {
        {{"jalali", "2024-03-20"}, "1403/01/01\n"},
        {{"jalali", "2000-12-31", "--format", "3"}, "يکشنبه 11 دي 1379\n"},
        {{"jalali", "1990-01-01", "--format", "4"}, "1368.10.11\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromUtf8(c.line)) << c.args.join(' ').toStdString();
    }
    EXPECT_EQ(runCli({"jalali", "2024-13-40"}).exitCode, 2);
    EXPECT_EQ(runCli({"no-such-command"}).exitCode, 2);
}

TEST(CliInstall, CreatesOnlyWhatIsMissing)
{
    QTemporaryDir dir;
    const CliRun first = runCli({"--program-folder", dir.path(), "install"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("DBVELOR.mdb"));
    const CliRun second = runCli({"--program-folder", dir.path(), "install"});
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(": 0 created")) << second.out.toStdString();
}

} // namespace
