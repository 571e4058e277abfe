/*
 * Runs PackageInstaller over tables of cases, with SystemTools setting which programs a row has,
 * how each one exits and what error text it gives. The first test follows one install per row from
 * the call, through the finished signal, to the outcome, the kept error text and the recorded
 * program calls. The second needs no running install: it checks the command line shown for
 * installing by hand and the path of the installed program.
 */
#include "update/system_tools.h"

#include "update/package_installer.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace velor;
using namespace velor::testing;
using update::PackageInstaller;
using Outcome = PackageInstaller::Outcome;

TEST(PackageInstaller, TriesAptThroughPkexecThenTheDesktopThenTheUser)
{
    struct Tool {
        const char* name;
        int exitCode;
        QByteArray errorText;
    };
    // One row: the programs present and what the installer must then report. The program in
    // handedTo is the one started directly, so an apt-get install counts under pkexec.
    struct Case {
        const char* what;
        QList<Tool> tools;
        Outcome outcome;
        const char* handedTo; // the program that got the package, or nullptr
        QString errorOutput;
    };
    const Tool aptGet{"apt-get", 0, {}};
    const Tool xdgOpen{"xdg-open", 0, {}};
    // A pkexec run that fails ends the attempt: exit 126 gives NotInstalled, and xdg-open gets no
    // call although that row has it. The desktop is the way out only where pkexec or apt-get is
    // absent.
    const QList<Case> cases = {
        {"apt-get installs it", {{"pkexec", 0, {}}, aptGet, xdgOpen}, Outcome::Installed, "pkexec", {}},
        {"password dialog dismissed",
         {{"pkexec", 126, "Error executing command as another user: Request dismissed"}, aptGet, xdgOpen},
         Outcome::NotInstalled,
         "pkexec",
         QStringLiteral("Error executing command as another user: Request dismissed")},
        {"apt-get fails",
         {{"pkexec", 100, "E: Sub-process /usr/bin/dpkg returned an error code (1)"}, aptGet},
         Outcome::NotInstalled,
         "pkexec",
         QStringLiteral("E: Sub-process /usr/bin/dpkg returned an error code (1)")},
        {"pkexec without apt-get", {{"pkexec", 0, {}}, xdgOpen}, Outcome::HandedToDesktop, "xdg-open", {}},
        {"apt-get without pkexec", {aptGet, xdgOpen}, Outcome::HandedToDesktop, "xdg-open", {}},
        {"xdg-open finds no installer",
         {{"xdg-open", 3, "xdg-open: no method available"}},
         Outcome::ManualOnly,
         "xdg-open",
         QStringLiteral("xdg-open: no method available")},
        {"nothing at all", {}, Outcome::ManualOnly, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, because the call lists compared below are exact and a run left
        // from an earlier row would fail them.
        SystemTools tools;
        for (const Tool& tool : c.tools)
            tools.add(QLatin1String(tool.name), tool.exitCode, tool.errorText);
        // A blank in the folder's name: the path must reach the installer as one argument.
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("program folder")));
        const QString package = dir.filePath(QStringLiteral("program folder/velor_amd64.deb"));

        PackageInstaller installer;
        QSignalSpy finished(&installer, &PackageInstaller::finished);
        installer.install(package);
        EXPECT_TRUE(installer.isBusy());
        EXPECT_EQ(finished.count(), 0) << "the outcome never arrives inside install()";
        // wait() reports only a signal that arrives while it runs the event loop, so one sent
        // inside install() would not satisfy it.
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.first().first().value<Outcome>(), c.outcome);
        EXPECT_FALSE(installer.isBusy());
        EXPECT_EQ(installer.errorOutput(), c.errorOutput);

        const QList<QStringList> none;
        // A call is recorded as its arguments alone, so pkexec's list begins with the path of
        // apt-get.
        const QList<QStringList> pkexecRun = {
            {tools.program(QStringLiteral("apt-get")), QStringLiteral("install"), QStringLiteral("-y"), package}};
        const QList<QStringList> xdgOpenRun = {{package}};
        // With nullptr this is a null string equal to neither name, so the row without programs
        // expects no call at all.
        const QString handedTo = c.handedTo ? QLatin1String(c.handedTo) : QString();
        EXPECT_EQ(tools.calls(QStringLiteral("pkexec")), handedTo == u"pkexec" ? pkexecRun : none);
        EXPECT_EQ(tools.calls(QStringLiteral("xdg-open")), handedTo == u"xdg-open" ? xdgOpenRun : none);
        EXPECT_EQ(tools.calls(QStringLiteral("apt-get")), none) << "apt-get runs only through pkexec";
    }
}

TEST(PackageInstaller, TheManualCommandIsOneLineAShellTakesAsItIs)
{
    // A plain path stays bare and a blank brings single quotes. An apostrophe closes the quotes,
    // is added escaped and opens them again: o'neil becomes o'\''neil. A bare file name is made
    // absolute, since apt-get would take it for a package name.
    const struct {
        QString package;
        QString command;
    } cases[] = {
        {QStringLiteral("/home/clinic/.local/share/velor/velor_amd64.deb"),
         QStringLiteral("sudo apt-get install /home/clinic/.local/share/velor/velor_amd64.deb")},
        {QStringLiteral("/srv/VELOR files/velor_amd64.deb"),
         QStringLiteral("sudo apt-get install '/srv/VELOR files/velor_amd64.deb'")},
        {QStringLiteral("/srv/dr o'neil/velor_amd64.deb"),
         QStringLiteral("sudo apt-get install '/srv/dr o'\\''neil/velor_amd64.deb'")},
        {QStringLiteral("velor_amd64.deb"),
         QStringLiteral("sudo apt-get install ") + QDir::current().filePath(QStringLiteral("velor_amd64.deb"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageInstaller::manualCommand(c.package), c.command) << c.package.toStdString();
    EXPECT_EQ(PackageInstaller::installedProgram(), QStringLiteral("/usr/bin/velor"));
}
