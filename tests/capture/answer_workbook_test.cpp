/*
 * Checks how answers are read from Excel workbooks: the recoding of column C, the refusal of
 * workbooks with another marker, and the message that goes with each outcome. The tests mostly
 * write a workbook, sound or damaged, into a temporary folder and pass its path to
 * readAnswerWorkbook. The answer to item 1 is in C2, later items follow one row each, and the
 * marker is in Z3. One test carries the answers on into the examinee database, and two run the
 * command that makes the blank workbook as a separate process.
 */
#include "capture/answer_workbook.h"
#include "capture/capture_settings.h"
#include "common/web_addresses.h"
#include "content/inventory_content.h"
#include "reader/workbook_reader.h"
#include "storage/examinee_store.h"
#include "support/capture_fixtures.h"
#include "support/program_folder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace velor;
using namespace velor::capture;
using namespace velor::reader;
using namespace velor::testing;

namespace {

using Outcome = WorkbookImport::Outcome;

class AnswerWorkbookTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Takes item numbers with their values for column C and adds the layout's sheet name and
    // marker, so the reader should accept the result until a test damages it. EXPECT is used
    // because ASSERT needs a function returning void.
    QString answerWorkbook(const QString& name, const QMap<int, QVariant>& answers, bool inlineStrings = false)
    {
        const QString path = file(name);
        EXPECT_TRUE(writeAnswerWorkbook(path, m_layout.sheet, m_layout.marker, answers, inlineStrings));
        return path;
    }

    QTemporaryDir m_dir;
    const WorkbookLayout m_layout = WorkbookLayout::installed();
};

TEST_F(AnswerWorkbookTest, RecodesTheAnswerColumn)
{
    struct Case {
        int item;
        QVariant cell;
        QString stored;
    };
    // The stored code is the reverse of the sheet's: 1 becomes "2" and 2 becomes "1". Text is read
    // by its leading number, so " 2" and "2x" both give "1", while the number 1.5 is not cut down
    // to 1 and the boolean true is not taken for 1.
    const QList<Case> cases = {
        {1, 1, "2"},
        {2, 2, "1"},
        {3, QVariant(), ""}, // the three answers every protocol has
        {4, QStringLiteral("1"), "2"},
        {5, QStringLiteral(" 2"), "1"},
        {6, 1.0, "2"},
        {7, 0, ""},
        {8, 3, ""},
        {9, 1.5, ""},
        {10, QStringLiteral("بلي"), ""},
        {11, true, ""},
        {12, QStringLiteral("2x"), "1"},
        {175, 2, "1"},
    };
    QMap<int, QVariant> cells;
    for (const Case& c : cases) {
        // An invalid QVariant stands for a cell that is absent from the sheet, not one holding
        // empty text.
        if (c.cell.isValid())
            cells.insert(c.item, c.cell);
    }
    // Strings in an xlsx can sit in the shared string table or in the cell itself; both must
    // recode alike.
    for (bool inlineStrings : {false, true}) {
        const WorkbookImport read = readAnswerWorkbook(
            answerWorkbook(QStringLiteral("answers%1.xlsx").arg(inlineStrings), cells, inlineStrings));
        ASSERT_EQ(read.outcome, Outcome::Read) << read.detail.toStdString();
        for (const Case& c : cases)
            EXPECT_EQ(read.answers[size_t(c.item - 1)], c.stored) << "item " << c.item;
        EXPECT_EQ(read.answers[99], ""); // untouched items are unanswered

        const Message m = read.message();
        EXPECT_EQ(m.caption, "پيام");
        EXPECT_EQ(m.text, "  داده ها با موفقيت وارد سيستم شدند ");
        EXPECT_EQ(m.icon, MessageIcon::Information);
    }
}

// A second workbook replaces everything the first one brought, also where it is empty.
TEST_F(AnswerWorkbookTest, SecondWorkbookClearsAnItemItLeavesEmpty)
{
    ProgramFolder folder;
    auto main = folder.open(DbFile::Main);
    ASSERT_TRUE(main->exec("INSERT INTO IDE (Code, FName, LName) VALUES ('12', 'a', 'b')"));

    const WorkbookImport first = readAnswerWorkbook(answerWorkbook("first.xlsx", {{4, 2}, {5, 1}, {6, 1}}));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.answers[4], "2");
    ASSERT_TRUE(storeAnswers(*main, "12", first.answers, AnswerWay::AnswerSheet));
    EXPECT_EQ(loadExaminee(*main, "12")->answers[4], "2");

    const WorkbookImport second = readAnswerWorkbook(answerWorkbook("second.xlsx", {{4, 2}, {6, 1}}));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.answers[4], "");
    // Empty answers have to be written as well: if storing skipped them, item 5 would keep the "2"
    // from the first workbook.
    ASSERT_TRUE(storeAnswers(*main, "12", second.answers, AnswerWay::AnswerSheet));
    const auto stored = loadExaminee(*main, "12");
    EXPECT_EQ(stored->answers[3], "1");
    EXPECT_EQ(stored->answers[4], "");
    EXPECT_EQ(stored->answers[5], "2");
}

TEST_F(AnswerWorkbookTest, OtherMarkerIsRefusedWithErrorA1)
{
    struct Case {
        const char* name;
        Sheet sheet;
    };
    const QString marker = m_layout.marker;
    // Cells are given as row, column, value, so {3, 26} is Z3 and {2, 3} is C2. The marker must
    // match exactly, blanks and case included; the lower-case entry needs a marker with at least
    // one capital letter to differ at all.
    const QList<Case> cases = {
        {"other text", {m_layout.sheet, {{3, 26, QStringLiteral("ANOTHER")}, {2, 3, 1}}}},
        {"trailing blank", {m_layout.sheet, {{3, 26, marker + u' '}, {2, 3, 1}}}},
        {"other case", {m_layout.sheet, {{3, 26, marker.toLower()}, {2, 3, 1}}}},
        {"no marker", {m_layout.sheet, {{2, 3, 1}}}},
        {"marker in Z4", {m_layout.sheet, {{4, 26, marker}, {2, 3, 1}}}},
    };
    for (const Case& c : cases) {
        const QString path = file(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeWorkbook(path, {c.sheet}));
        const WorkbookImport read = readAnswerWorkbook(path);
        EXPECT_EQ(read.outcome, Outcome::WrongMarker) << c.name;
        EXPECT_EQ(read.answers[0], "") << c.name; // nothing taken from a refused workbook
        const Message m = read.message();
        EXPECT_EQ(m.caption, "Error A1");
        EXPECT_EQ(m.text, " فايل انتخاب شده قابل بارگذاري نيست ");
        EXPECT_EQ(m.icon, MessageIcon::Information);
        EXPECT_EQ(m.timerMs, 0); // waits for the user
    }
}

TEST_F(AnswerWorkbookTest, NoChosenFileIsErrorA3)
{
    // An empty path means nothing was chosen and has its own outcome; a path to a file that does
    // not exist counts as unreadable, as the next test shows.
    const WorkbookImport read = readAnswerWorkbook(QString());
    EXPECT_EQ(read.outcome, Outcome::NoFile);
    const Message m = read.message();
    EXPECT_EQ(m.caption, "Error A3");
    EXPECT_EQ(m.text, " عمليات با مشکل مواجه شده است ");
    EXPECT_EQ(m.icon, MessageIcon::Warning);
}

// Missing worksheets and damaged files of every kind give the one "Error A4" message.
TEST_F(AnswerWorkbookTest, MissingWorksheetAndDamagedFilesAreErrorA4)
{
    const QString good = answerWorkbook("good.xlsx", {{1, 1}, {2, 2}});
    const QByteArray goodBytes = readBytes(good);
    // Proves the undamaged workbook readable, so that the refusals of its damaged copies below
    // come from the damage.
    ASSERT_TRUE(readAnswerWorkbook(good).ok());

    QByteArray badChecksum = goodBytes;
    // Inside the worksheet's compressed data: either the inflater or the checksum notices.
    const qsizetype sheetEntry = badChecksum.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(sheetEntry, 0);
    // 24 is the length of the entry name just found. The loop starts 60 bytes past the name and
    // alters up to 40 bytes; XOR with a nonzero value changes each byte it touches.
    for (qsizetype i = sheetEntry + 24 + 60; i < sheetEntry + 24 + 100 && i < badChecksum.size(); ++i)
        badChecksum[i] = char(badChecksum[i] ^ 0x5A);

    // Marker and answer are in their right places here; only the sheet name is wrong.
    ASSERT_TRUE(writeWorkbook(file("nosheet.xlsx"), {{"Sheet1", {{3, 26, m_layout.marker}, {2, 3, 1}}}}));
    ASSERT_TRUE(writeBytes(file("random.xlsx"), junk(20000)));
    // The zip directory stands at the end of the file, so the first half lacks it.
    ASSERT_TRUE(writeBytes(file("truncated.xlsx"), goodBytes.left(goodBytes.size() / 2)));
    ASSERT_TRUE(writeBytes(file("checksum.xlsx"), badChecksum));
    ASSERT_TRUE(writeBytes(file("empty.xlsx"), QByteArray()));
    ASSERT_TRUE(writeZip(file("garbage-sheet.xlsx"), minimalPackage(junk(5000), {}, m_layout.sheet)));
    // The XML stops with its elements still open, after a readable value for C2; that value must
    // not count.
    ASSERT_TRUE(
        writeZip(file("text-sheet.xlsx"),
                 minimalPackage("<worksheet><sheetData><row r=\"2\"><c r=\"C2\"><v>1</v>", {}, m_layout.sheet)));
    ASSERT_TRUE(writeZip(file("no-workbook.xlsx"), {{"hello.txt", "hello"}}));
    ASSERT_TRUE(writeZip(file("no-sheet-part.xlsx"), minimalPackage({}, {}, m_layout.sheet).mid(0, 4)));
    // Z3 points to entry 0 of the shared strings, but the package is given none.
    ASSERT_TRUE(
        writeZip(file("missing-shared.xlsx"),
                 minimalPackage(worksheetXml(R"(<row r="3"><c r="Z3" t="s"><v>0</v></c></row>)"), {}, m_layout.sheet)));
    ASSERT_TRUE(writeBytes(file("not-really.xls"), junk(4096, 11)));
    // One byte above the limit is the smallest size that exceeds it.
    ASSERT_TRUE(writeBytes(file("big.xlsx"), QByteArray(settings::kMaxWorkbookBytes + 1, 'P')));

    for (const char* name : {"nosheet.xlsx", "random.xlsx", "truncated.xlsx", "checksum.xlsx", "empty.xlsx",
                             "garbage-sheet.xlsx", "text-sheet.xlsx", "no-workbook.xlsx", "no-sheet-part.xlsx",
                             "missing-shared.xlsx", "not-really.xls", "big.xlsx", "does-not-exist.xlsx"}) {
        const WorkbookImport read = readAnswerWorkbook(file(QString::fromLatin1(name)));
        EXPECT_EQ(read.outcome, Outcome::Unreadable) << name << ": " << read.detail.toStdString();
        const Message m = read.message();
        EXPECT_EQ(m.caption, "Error A4");
        EXPECT_EQ(m.icon, MessageIcon::Information);
        EXPECT_EQ(m.text, QStringLiteral("اين فايل دستكاري شده و يا اشتباه انتخاب شده است\n"
                                         " لطفا فايل اصلي را از سايت دانلود كنيد \n"
                                         "\n"
                                         "نشاني سايت در اين نسخه برنامه تنظيم نشده است."));
    }
}

// Runs the command line program, waiting up to a minute for its end, and returns what it wrote to
// standard error, decoded as UTF-8 because the messages are Persian. The exit code goes to
// exitCode, which must not be null.
QString runCli(const QStringList& arguments, int* exitCode)
{
    QProcess cli;
    cli.start(QStringLiteral(VELOR_CLI), arguments);
    EXPECT_TRUE(cli.waitForFinished(60000));
    *exitCode = cli.exitCode();
    return QString::fromUtf8(cli.readAllStandardError());
}

// The blank workbook made by the command reads back: the marker matches and nothing is answered;
// filled in, in the same layout, its answers come back.
TEST_F(AnswerWorkbookTest, BlankWorkbookFromTheCommandRoundTrips)
{
    const InventoryContent& content = InventoryContent::builtIn();
    const QString blank = file("blank answers.xlsx");
    int exitCode = -1;
    const QString errors = runCli({"blank-workbook", blank}, &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();

    const WorkbookImport empty = readAnswerWorkbook(blank);
    ASSERT_EQ(empty.outcome, Outcome::Read) << empty.detail.toStdString();
    for (const QString& a : empty.answers)
        EXPECT_EQ(a, "");

    // Row 1 holds the headings, so item n is on row n + 1 and item 175 ends on row 176.
    const SheetCells layout =
        readSheetCells(blank, content.workbookSheet, {"A1", "B1", "C1", "A2", "B2", "A176", "B176", "Z3"});
    ASSERT_EQ(layout.status, SheetReadStatus::Read);
    EXPECT_EQ(layout.cells.value("A2"), "1");
    EXPECT_EQ(layout.cells.value("B2"), content.itemText(1));
    EXPECT_EQ(layout.cells.value("A176"), "175");
    EXPECT_EQ(layout.cells.value("B176"), content.itemText(175));
    EXPECT_EQ(layout.cells.value("Z3"), content.workbookMarker);
    EXPECT_FALSE(layout.cells.value("C1").isEmpty());
    QDir dir(m_dir.path());
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{"blank answers.xlsx"}); // no temporary left

    // The examinee's copy: the blank's cells plus answers in column C.
    Sheet filled{content.workbookSheet, {{3, 26, content.workbookMarker}}};
    capture::AnswerSet expected;
    for (int item = 1; item <= 175; ++item) {
        filled.cells.append({item + 1, 1, item});
        filled.cells.append({item + 1, 2, content.itemText(item)});
        const int digit = item % 3; // 1 yes, 2 no, 0 left empty
        // A 0 gets no cell at all, while its expected value is recoded from "0"; the two agree
        // because both mean unanswered.
        if (digit != 0)
            filled.cells.append({item + 1, 3, digit});
        expected[size_t(item - 1)] = answers::storedFromWorkbookValue(QString::number(digit));
    }
    ASSERT_TRUE(writeWorkbook(file("filled.xlsx"), {filled}));
    const WorkbookImport read = readAnswerWorkbook(file("filled.xlsx"));
    ASSERT_EQ(read.outcome, Outcome::Read) << read.detail.toStdString();
    EXPECT_EQ(read.answers, expected);
    // Literal values for items 1 to 3, since expected was built with the program's own recoding
    // and would follow a mistake in it.
    EXPECT_EQ(read.answers[0], "2");
    EXPECT_EQ(read.answers[1], "1");
    EXPECT_EQ(read.answers[2], "");
}

TEST_F(AnswerWorkbookTest, BlankWorkbookCommandReportsFailureAndKeepsAnExistingFile)
{
    int exitCode = -1;
    QString errors = runCli({"blank-workbook", file("no-such-folder/blank.xlsx")}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(errors.contains("فايل خام اكسل ساخته نشد")) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("no-such-folder/blank.xlsx")));

    // A directory in the way is not replaced.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.xlsx"));
    errors = runCli({"blank-workbook", file("taken.xlsx")}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(QFileInfo(file("taken.xlsx")).isDir());

    // A bad sheet name in the content fails cleanly and leaves the old file.
    ASSERT_TRUE(writeBytes(file("old.xlsx"), "old"));
    // A copy, so the shared built-in content stays as it is. Excel allows no slash in a sheet
    // name.
    InventoryContent broken = InventoryContent::builtIn();
    broken.workbookSheet = QStringLiteral("bad/name");
    QString error;
    // Called in this process instead of through the command, so that the altered content can be
    // passed in.
    EXPECT_FALSE(writeBlankWorkbook(file("old.xlsx"), broken, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(file("old.xlsx")), "old");
}

// The .xls fixture was converted once from a workbook in the blank workbook's layout (make-xls.sh).
TEST_F(AnswerWorkbookTest, ReadsLegacyXlsWorkbooks)
{
    const QString fixture = QStringLiteral(CAPTURE_FIXTURES "/answers.xls");
    ASSERT_TRUE(QFileInfo::exists(fixture));
    const WorkbookImport read = readAnswerWorkbook(fixture);
    ASSERT_EQ(read.outcome, Outcome::Read) << read.detail.toStdString();
    for (int item = 1; item <= 175; ++item) {
        // The fixture follows the same pattern as the filled workbook above: item 1 is answered 1,
        // item 2 is answered 2 and item 3 comes back unanswered.
        const int digit = item % 3;
        EXPECT_EQ(read.answers[size_t(item - 1)], answers::storedFromWorkbookValue(QString::number(digit))) << item;
    }

    const QByteArray bytes = readBytes(fixture);
    ASSERT_TRUE(writeBytes(file("truncated.xls"), bytes.left(bytes.size() / 3)));
    EXPECT_EQ(readAnswerWorkbook(file("truncated.xls")).outcome, Outcome::Unreadable);
    // A missing sheet and a foreign marker are told apart: a sheet name the workbook lacks makes
    // it unreadable, whereas the right sheet with another marker is reported as a wrong marker.
    EXPECT_EQ(readAnswerWorkbook(fixture, {QStringLiteral("Other"), m_layout.marker}).outcome, Outcome::Unreadable);
    EXPECT_EQ(readAnswerWorkbook(fixture, {m_layout.sheet, QStringLiteral("other")}).outcome, Outcome::WrongMarker);
}

} // namespace
