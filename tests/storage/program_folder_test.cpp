#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

class ProgramFolderResolution : public ::testing::Test {
protected:
    void SetUp() override { m_saved = qgetenv("VELOR_HOME"); }
    void TearDown() override
    {
        if (m_saved.isNull())
            qunsetenv("VELOR_HOME");
        else
            qputenv("VELOR_HOME", m_saved);
    }
    QByteArray m_saved;
};

TEST_F(ProgramFolderResolution, OptionThenEnvironmentThenExecutableFolder)
{
    qunsetenv("VELOR_HOME");
    EXPECT_EQ(velor::resolveProgramFolder({"velor"}), QDir::cleanPath(QCoreApplication::applicationDirPath()));

    qputenv("VELOR_HOME", "/tmp/from-env/");
    EXPECT_EQ(velor::resolveProgramFolder({"velor"}), "/tmp/from-env");
    EXPECT_EQ(velor::resolveProgramFolder({"velor", "--program-folder", "/tmp/from-option"}), "/tmp/from-option");
    EXPECT_EQ(velor::resolveProgramFolder({"velor", "--program-folder=/tmp/eq"}), "/tmp/eq");
}

TEST_F(ProgramFolderResolution, OptionIsRemovedFromTheArguments)
{
    EXPECT_EQ(velor::withoutProgramFolderOption({"velor-cli", "--program-folder", "/x", "score", "7"}),
              QStringList({"velor-cli", "score", "7"}));
    EXPECT_EQ(velor::withoutProgramFolderOption({"velor-cli", "score", "--program-folder=/x"}),
              QStringList({"velor-cli", "score"}));
}

} // namespace
