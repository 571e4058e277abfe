/*
 * Checks how the program folder is picked from the command line, the VELOR_HOME variable, a
 * configuration file, the user's data folder or the program's own place, and how it is then
 * prepared. The fixture puts VELOR_HOME back after each test, since the tests change it for the
 * whole process. The choice is checked first, then what layOutOnFirstUse makes of it on disk, and
 * last the removal of the option from the arguments.
 */
#include "storage/program_folder.h"

#include "content/installer.h"
#include "content/inventory_content.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramFolderResolution : public ::testing::Test {
protected:
    void SetUp() override { m_saved = qgetenv("VELOR_HOME"); }
    void TearDown() override
    {
        // A null value means the variable was not set at all, so it is removed again; putting it
        // back would leave it set but empty.
        if (m_saved.isNull())
            qunsetenv("VELOR_HOME");
        else
            qputenv("VELOR_HOME", m_saved);
    }
    QByteArray m_saved;
};

TEST_F(ProgramFolderResolution, OptionThenEnvironmentThenExecutableFolder)
{
    // A value inherited from the shell that runs the tests would win over the executable's folder.
    qunsetenv("VELOR_HOME");
    EXPECT_EQ(velor::resolveProgramFolder({"velor"}), QDir::cleanPath(QCoreApplication::applicationDirPath()));

    // The closing slash is there to be dropped from the result. The variable stays set for the two
    // option checks below, which so prove that the option wins over it.
    qputenv("VELOR_HOME", "/tmp/from-env/");
    EXPECT_EQ(velor::resolveProgramFolder({"velor"}), "/tmp/from-env");
    EXPECT_EQ(velor::resolveProgramFolder({"velor", "--program-folder", "/tmp/from-option"}), "/tmp/from-option");
    EXPECT_EQ(velor::resolveProgramFolder({"velor", "--program-folder=/tmp/eq"}), "/tmp/eq");
}

// An installed program cannot write beside itself: the clinic's configured folder, else the user's own.
TEST_F(ProgramFolderResolution, AnInstalledProgramUsesTheClinicFolderElseOnePerUser)
{
    using Source = velor::ProgramFolderChoice::Source;
    qunsetenv("VELOR_HOME");
    QTemporaryDir etc;
    const QString config = etc.filePath("velor.conf");
    velor::ProgramFolderPlaces places{"/usr/bin", true, config, "/home/clinician/.local/share"};

    const struct {
        const char* config; // nullptr: no configuration file at all
        QString folder;
        Source source;
    } cases[] = {
        {nullptr, "/home/clinician/.local/share/velor", Source::PerUser},
        {"# no folder named\n", "/home/clinician/.local/share/velor", Source::PerUser},
        {"# shared by the clinic\nprogram-folder = /srv/velor/\n", "/srv/velor", Source::Clinic},
        {"other = 1\nprogram-folder=/srv/clinic\n", "/srv/clinic", Source::Clinic},
    };
    for (const auto& c : cases) {
        // Each case starts without the file, so a nullptr case holds wherever it stands in the
        // table.
        QFile::remove(config);
        if (c.config) {
            // The file closes at the end of this block, which writes its text out before
            // chooseProgramFolder looks for it.
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.config);
        }
        const velor::ProgramFolderChoice chosen = velor::chooseProgramFolder({"velor"}, places);
        EXPECT_EQ(chosen.path, c.folder) << (c.config ? c.config : "(none)");
        EXPECT_EQ(chosen.source, c.source);
        EXPECT_TRUE(chosen.laidOutOnFirstUse());
        EXPECT_EQ(chosen.sharedWithGroup(), c.source == Source::Clinic);
    }
    // The option and VELOR_HOME still win; a program built from source keeps its folder beside itself.
    EXPECT_EQ(velor::chooseProgramFolder({"velor", "--program-folder=/tmp/eq"}, places).source, Source::Option);
    // The configuration file of the last case still names /srv/clinic here, yet the answer is
    // /usr/bin: it counts only for an installed program.
    places.installed = false;
    const velor::ProgramFolderChoice source = velor::chooseProgramFolder({"velor"}, places);
    EXPECT_EQ(source.path, "/usr/bin");
    EXPECT_FALSE(source.laidOutOnFirstUse());
}

TEST_F(ProgramFolderResolution, APerUserFolderIsLaidOutOnFirstUseAndKeptAfterwards)
{
    QTemporaryDir home;
    // Nothing has made the share folder yet, so laying out has to create the parent as well.
    const velor::ProgramFolderChoice chosen{home.filePath("share/velor"), velor::ProgramFolderChoice::Source::PerUser};
    QString error;
    ASSERT_TRUE(velor::layOutOnFirstUse(chosen, &error)) << error.toStdString();
    const QString main = chosen.path + "/DBVELOR.mdb";
    ASSERT_TRUE(QFileInfo::exists(main));
    // A second start finds its databases and changes nothing.
    const QDateTime written = QFileInfo(main).lastModified();
    ASSERT_TRUE(velor::layOutOnFirstUse(chosen, &error));
    EXPECT_EQ(QFileInfo(main).lastModified(), written);

    // A folder chosen on the command line is the user's business: nothing is made there.
    const velor::ProgramFolderChoice named{home.filePath("named"), velor::ProgramFolderChoice::Source::Option};
    // Having nothing to do counts as success, so the caller can go on with the folder as named.
    EXPECT_TRUE(velor::layOutOnFirstUse(named, &error));
    EXPECT_FALSE(QFileInfo::exists(named.path));
}

TEST_F(ProgramFolderResolution, OptionIsRemovedFromTheArguments)
{
    // The spaced form takes two arguments away, the option and its value; the form with an equals
    // sign takes one. The program name and the order of the rest stay.
    EXPECT_EQ(velor::withoutProgramFolderOption({"velor-cli", "--program-folder", "/x", "score", "7"}),
              QStringList({"velor-cli", "score", "7"}));
    EXPECT_EQ(velor::withoutProgramFolderOption({"velor-cli", "score", "--program-folder=/x"}),
              QStringList({"velor-cli", "score"}));
}

} // namespace
