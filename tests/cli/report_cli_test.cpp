#include "storage/database.h"
#include "support/docx_reader.h"
#include "support/pdf_tools.h"
#include "support/small_disk.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliResult {
    int exitCode;
    QString out;
    QString err;
};

// The command line as a clinic runs it, on a program folder it installed itself.
class CliReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cli({"install"}).exitCode, 0);
        QString error;
        auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition, \"Group\", "
                             "Date, Taf) VALUES ('0312', 'ليلا', 'كريمي', 'زن', '29', 'مجرد', 'ليسانس', 'غير بستري', "
                             "'C', '1403/05/20', ?)",
                             {QString("تفسير ذخيره شده\r\nخط دوم \"با نقل قول\"\r\n")}));
        for (const auto& [table, first, last] : {std::tuple{"Answer", 1, 100}, std::tuple{"B2", 101, 175}}) {
            QStringList names{"Code"}, marks{"?"};
            QVariantList values{QString("0312")};
            for (int i = first; i <= last; ++i) {
                names << QString("\"%1\"").arg(i);
                marks << "?";
                values << QString(i % 3 == 0 || i % 7 == 0 ? "2" : "1");
            }
            ASSERT_TRUE(db->exec(
                QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), values));
        }
    }

    CliResult cli(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral(VELOR_CLI), QStringList{"--program-folder", dir.path()} + args);
        process.waitForFinished(120000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir dir;
};

TEST_F(CliReport, WritesThePdfAndTheDocumentOfAScoredExaminee)
{
    const QString pdf = dir.filePath("0312.pdf");
    const QString docx = dir.filePath("0312.docx");
    const CliResult unscored = cli({"report", "0312", "--pdf", pdf});
    EXPECT_EQ(unscored.exitCode, 1);
    EXPECT_TRUE(unscored.err.contains("نمره نهايي ندارد")) << unscored.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    ASSERT_EQ(cli({"score", "0312"}).exitCode, 0);
    const CliResult run = cli({"report", "0312", "--pdf", pdf, "--docx", docx});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString text = velor::testing::pdfText(pdf);
    for (const char* expected :
         {"PERSONALITY CODE:", "SYNDROME CODE:", "ليلا كريمي", "تفسير ذخيره شده", "خط دوم \"با نقل قول\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(velor::testing::pdfPage(pdf).isNull());

    QFile file(docx);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(file.readAll());
    const QString document = QString::fromUtf8(entries.value("word/document.xml"));
    EXPECT_TRUE(document.contains("كد آزمودني:  0312 -  نام و نام خانوادگي:  ليلا كريمي")) << document.toStdString();
    EXPECT_TRUE(document.contains("خط دوم &quot;با نقل قول&quot;") || document.contains("خط دوم \"با نقل قول\""));
    EXPECT_TRUE(entries.contains("word/media/image1.png"));
}

// A full disk is said as such, naming the file, not as "Unknown error" (a short write leaves the
// system's reason unset).
TEST_F(CliReport, AFullDiskIsSaidPlainly)
{
    ASSERT_EQ(cli({"score", "0312"}).exitCode, 0);
    QTemporaryDir mountPoint;
    const velor::testing::SmallDiskRun run =
        velor::testing::runOnSmallDisk(mountPoint.path(), "16k", "",
                                       {QStringLiteral(VELOR_CLI), "--program-folder", dir.path(), "report", "0312",
                                        "--docx", mountPoint.filePath("0312.docx")});
    if (!run.mounted)
        GTEST_SKIP() << "no private tmpfs on this machine: " << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("ديسک پر است")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("0312.docx")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Unknown error")) << run.err.toStdString();
}

TEST_F(CliReport, UnwritableFileAndBadUse)
{
    ASSERT_EQ(cli({"score", "0312"}).exitCode, 0);
    const CliResult run = cli({"report", "0312", "--docx", dir.filePath("missing/0312.docx")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("فايل Word نوشته نشد")) << run.err.toStdString();
    EXPECT_EQ(cli({"report", "0312"}).exitCode, 2);
    EXPECT_EQ(cli({"report", "312", "--pdf", dir.filePath("x.pdf")}).exitCode, 1); // 0312 is not 312
}

} // namespace
