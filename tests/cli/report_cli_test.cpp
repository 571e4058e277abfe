/*
 * Drives the report command of the built program and examines the PDF and Word files it writes,
 * singly, with a comparison and for a range of days. The fixture installs a folder and inserts one
 * examinee, 0312, with answers but no final scores; a test that needs a report has to run score
 * first. That order is itself tested, since a report without final scores is refused and must
 * leave no file. PDF text is read with an external tool, Word files by opening the archive and
 * searching the document's XML.
 */
#include "storage/database.h"
#include "support/docx_reader.h"
#include "support/pdf_tools.h"
#include "support/small_disk.h"

#include <QDir>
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
    // Leaves examinee 0312 registered and answered but not scored. The connection closes when this
    // function ends, before a test starts the next command.
    void SetUp() override
    {
        ASSERT_EQ(cli({"install"}).exitCode, 0);
        QString error;
        auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
        ASSERT_TRUE(db) << error.toStdString();
        // The stored interpretation has two lines and a quoted phrase, so the reports can be
        // checked for both the line break and the quotes.
        ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition, \"Group\", "
                             "Date, Taf) VALUES ('0312', 'ليلا', 'كريمي', 'زن', '29', 'مجرد', 'ليسانس', 'غير بستري', "
                             "'C', '1403/05/20', ?)",
                             {QString("تفسير ذخيره شده\r\nخط دوم \"با نقل قول\"\r\n")}));
        // Items 1 to 100 belong in Answer and 101 to 175 in B2. One loop fills both, with the
        // table name and the range as its only differences.
        for (const auto& [table, first, last] : {std::tuple{"Answer", 1, 100}, std::tuple{"B2", 101, 175}}) {
            QStringList names{"Code"}, marks{"?"};
            QVariantList values{QString("0312")};
            // Yes to multiples of 3 and 7, so items 3, 6, 7 and 9 are the first yes answers. A
            // fixed mixed pattern gives the same scores on every run.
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

// The first call comes before scoring and must be refused without leaving a file; the same command
// then succeeds once the scores exist.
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
    // The two codes come from the scoring, the rest from the stored row. Finding both lines of the
    // interpretation shows that the text after the line break is not dropped.
    for (const char* expected :
         {"PERSONALITY CODE:", "SYNDROME CODE:", "ليلا كريمي", "تفسير ذخيره شده", "خط دوم \"با نقل قول\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(velor::testing::pdfPage(pdf).isNull());

    QFile file(docx);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A Word file is a zip archive, so the parts are looked up by their path in it.
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(file.readAll());
    const QString document = QString::fromUtf8(entries.value("word/document.xml"));
    EXPECT_TRUE(document.contains("كد آزمودني:  0312 -  نام و نام خانوادگي:  ليلا كريمي")) << document.toStdString();
    // XML allows a quotation mark in text both escaped and as it is, so either form is accepted.
    EXPECT_TRUE(document.contains("خط دوم &quot;با نقل قول&quot;") || document.contains("خط دوم \"با نقل قول\""));
    EXPECT_TRUE(entries.contains("word/media/image1.png"));
}

// A full disk is said as such, naming the file, not as "Unknown error" (a short write leaves the
// system's reason unset).
TEST_F(CliReport, AFullDiskIsSaidPlainly)
{
    // Scored beforehand on the ordinary disk, so the report gets as far as writing its file.
    ASSERT_EQ(cli({"score", "0312"}).exitCode, 0);
    QTemporaryDir mountPoint;
    // Only the Word file goes to the 16 KiB disk; the program folder stays where it is, so the
    // database cannot be what runs out of space.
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
    // The parent folder does not exist and is not created for the user; the message has to name
    // the Word file as what failed.
    const CliResult run = cli({"report", "0312", "--docx", dir.filePath("missing/0312.docx")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("فايل Word نوشته نشد")) << run.err.toStdString();
    // A report with neither output named is bad use, while the unknown code on the next line is a
    // refusal.
    EXPECT_EQ(cli({"report", "0312"}).exitCode, 2);
    EXPECT_EQ(cli({"report", "312", "--pdf", dir.filePath("x.pdf")}).exitCode, 1); // 0312 is not 312
}

// `report CODE --compare EARLIER`: the comparison with the same person's earlier testing as the second
// page of both files; an earlier code without final scores is refused and nothing is written.
TEST_F(CliReport, ComparesWithAnEarlierTesting)
{
    // Registered without answers, so the earlier testing exists but has no final scores, which is
    // the case refused first.
    ASSERT_EQ(
        cli({"register", "--code", "0200", "--first-name", "ليلا", "--last-name", "كريمی", "--gender", "زن", "--age",
             "28", "--marital", "مجرد", "--education", "ليسانس", "--inpatient", "غير بستري", "--group", "C"})
            .exitCode,
        0);
    const QString pdf = dir.filePath("compare.pdf"), docx = dir.filePath("compare.docx");
    ASSERT_EQ(cli({"score", "0312"}).exitCode, 0);
    const CliResult unscored = cli({"report", "0312", "--compare", "0200", "--pdf", pdf});
    EXPECT_EQ(unscored.exitCode, 1);
    EXPECT_TRUE(unscored.err.contains("نمره نهايي ندارد")) << unscored.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    QString answers;
    // Yes to even items and multiples of 5, a pattern unlike that of 0312, so the two testings
    // differ and there is something to compare.
    for (int i = 1; i <= 175; ++i)
        answers += i % 2 == 0 || i % 5 == 0 ? u'2' : u'1';
    ASSERT_EQ(cli({"store-answers", "0200", "--answers", answers}).exitCode, 0);
    ASSERT_EQ(cli({"score", "0200"}).exitCode, 0);
    const CliResult run = cli({"report", "0312", "--compare", "0200", "--pdf", pdf, "--docx", docx});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString text = velor::testing::pdfText(pdf);
    // The text is empty where pdftotext is missing. The Word file below is checked in any case.
    if (!text.isEmpty()) {
        for (const char* expected : {"PERSONALITY CODE:", "مقايسه با آزمون قبلي", "0200", "تفاوت"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    QFile file(docx);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(velor::testing::zipEntries(file.readAll()).value("word/document.xml"));
    EXPECT_TRUE(document.contains("<w:tbl>"));
    EXPECT_TRUE(document.contains("مقايسه با آزمون قبلي"));
    // The earlier code is left out, and the option that follows must not be taken for it.
    EXPECT_EQ(cli({"report", "0312", "--compare", "--pdf", pdf}).exitCode, 2);
}

// `report --since --until --out`: one process writes every report of the days, each file private and
// named by code and name made safe; the unscored examinee is skipped and listed, the one tested on
// another day is left out.
TEST_F(CliReport, WritesADaysReportsInOneRun)
{
    QString error;
    auto db = velor::Database::open(dir.filePath("DBVELOR.mdb"), &error);
    ASSERT_TRUE(db) << error.toStdString();
    struct Examinee {
        const char* code;
        QString first;
        const char* date;
        bool scored;
    };
    // The range asked for below runs from 1403/05/19 to 1403/05/31, so 0401 lies exactly on its
    // first day and 0405 just beyond its end. 0402 has a slash and a character that reverses the
    // reading direction in its name.
    const Examinee examinees[] = {
        {"0401", QString("سارا"), "1403/05/19", true},
        {"0402", QString::fromUtf8(".رضا/\u202Eعلي"), "1403/05/20", true}, // a name no file name may carry as is
        {"0403", QString("نادر"), "1403/05/21", false},
        {"0404", QString("مينا"), "1403/05/21", true},
        {"0405", QString("كاوه"), "1403/06/02", true}, // another day
    };
    for (const Examinee& e : examinees) {
        ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition, \"Group\", "
                             "Date) VALUES (?, ?, 'نوري', 'زن', '30', 'مجرد', 'ليسانس', 'غير بستري', 'A', ?)",
                             {QString(e.code), e.first, QString(e.date)}));
    }
    // Closes the connection before the command line stores answers in the same database.
    db.reset();
    QString answers;
    for (int i = 1; i <= 175; ++i)
        answers += i % 3 == 0 ? u'2' : u'1';
    for (const Examinee& e : examinees) {
        // 0403 gets neither answers nor scores and is the one the report has to skip.
        if (!e.scored)
            continue;
        ASSERT_EQ(cli({"store-answers", e.code, "--answers", answers}).exitCode, 0);
        ASSERT_EQ(cli({"score", e.code}).exitCode, 0);
    }

    // The folder does not exist yet; the command has to create it.
    const QString out = dir.filePath("reports");
    // The first date is in Persian digits and the second has a month without its zero, and both
    // must be read like 1403/05/19 and 1403/05/31.
    const CliResult run =
        cli({"report", "--since", "۱۴۰۳/۰۵/۱۹", "--until", "1403/5/31", "--out", out, "--pdf", "--docx"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("skipped 0403")) << run.out.toStdString();
    // Hidden files are listed too, so a temporary file left in the folder would break the
    // comparison.
    QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The slash and the direction character become one underscore each, hence the two in a row.
    // The dot stays, since behind the code it no longer makes the file hidden. Three examinees
    // with two formats give six files.
    EXPECT_EQ(files, QStringList({"0401-سارا نوري.docx", "0401-سارا نوري.pdf", "0402-.رضا__علي نوري.docx",
                                  "0402-.رضا__علي نوري.pdf", "0404-مينا نوري.docx", "0404-مينا نوري.pdf"}));
    for (const QString& name : files) {
        // The mask drops Qt's separate owner bits and keeps those for user, group and others. What
        // remains must be reading and writing for the user alone.
        EXPECT_EQ(QFile::permissions(QDir(out).filePath(name)) & 0x0FFF, QFile::ReadUser | QFile::WriteUser)
            << name.toStdString();
        if (!name.endsWith(".pdf"))
            continue;
        const QString text = velor::testing::pdfText(QDir(out).filePath(name));
        if (text.isEmpty())
            continue; // pdftotext is missing
        // The codes here have four characters and stand first in the file name.
        const QString code = name.left(4);
        EXPECT_TRUE(text.contains(code)) << name.toStdString();
        for (const Examinee& e : examinees) {
            // One process writes all the reports, so a name carried over from the examinee before
            // would show here. 0402 is not searched for, as its name holds the characters that are
            // replaced in file names.
            if (QString(e.code) != code && e.first != examinees[1].first) {
                EXPECT_FALSE(text.contains(e.first + " نوري")) << name.toStdString() << " names " << e.code;
            }
        }
    }
    EXPECT_EQ(cli({"report", "--since", "1403/13/01", "--out", out}).exitCode, 2);
}

} // namespace
