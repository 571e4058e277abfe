/*
 * Tests how cell references are parsed and how readSheetCells turns a worksheet of an .xlsx
 * package into texts keyed by reference. A helper writes a workbook to a temporary file, the
 * reader is given a list of wanted references, and the status is checked before any cell is looked
 * at. Ordinary workbooks come from writeWorkbook, while minimalPackage and writeZip make packages
 * whose parts a test can shape by hand. The later tests give the reader oversized or malformed
 * parts and check that they are refused, or that harmless oddities still read.
 */
#include "reader/sheet_reader.h"
#include "support/capture_fixtures.h"

#include <QTemporaryDir>

using namespace velor;
using namespace velor::capture;
using namespace velor::reader;
using namespace velor::testing;

namespace {

const QString kSheet = QStringLiteral("VELOR-Answers");

// googletest builds a new fixture for each TEST_F, and QTemporaryDir deletes its directory when
// destroyed, so files of the same name in two tests cannot meet.
class SheetReaderTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST(CellReference, ParsesAndWritesReferences)
{
    struct Case {
        const char16_t* text;
        bool ok;
        int row;
        int column;
    };
    // Columns count in base 26 with A as 1: AA is 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26 + 4 =
    // 16384. That is the last column accepted, so XFE fails, as does row 1048577, one past the
    // last row.
    const Case cases[] = {
        {u"C2", true, 2, 3},
        {u"Z3", true, 3, 26},
        {u"c176", true, 176, 3},
        {u"AA10", true, 10, 27},
        {u"XFD1048576", true, 1048576, 16384},
        {u"", false, 0, 0},
        {u"C", false, 0, 0},
        {u"2C", false, 0, 0},
        {u"C0", false, 0, 0},
        {u"XFE1", false, 0, 0},
        {u"C1048577", false, 0, 0},
        {u"C2 ", false, 0, 0},
        {u"ج2", false, 0, 0},
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseCellReference(text, &row, &column), c.ok) << text.toStdString();
        // The zeros in the refused cases are fillers. What a failed parse leaves in row and column
        // is not tested.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << text.toStdString();
            EXPECT_EQ(column, c.column) << text.toStdString();
            // Writing the position back gives capitals: "c176" parses to row 176, column 3 and
            // comes back as "C176".
            EXPECT_EQ(cellReference(row, column), text.toUpper());
        }
    }
}

// Every kind of value a spreadsheet program writes, through the shared-string table and inline.
TEST_F(SheetReaderTest, ReadsNumbersTextsAndBooleansAsText)
{
    // Rows and columns count from 1 here, so {3, 26} is Z3. The number 1 in C2 and the text "1" in
    // C5 must both read as "1", so the result does not tell them apart.
    const QList<Cell> cells = {
        {2, 3, 1},
        {3, 3, 2},
        {4, 3, 2.5},
        {5, 3, QStringLiteral("1")},
        {6, 3, true},
        {7, 3, false},
        {8, 3, QStringLiteral("بلي")},
        {3, 26, QStringLiteral("MARK")},
    };
    const QMap<QString, QString> expected = {
        {"C2", "1"},    {"C3", "2"},     {"C4", "2.5"}, {"C5", "1"},
        {"C6", "TRUE"}, {"C7", "FALSE"}, {"C8", "بلي"}, {"Z3", "MARK"},
    };
    // Both runs are held to the same expected map: where a string is stored must not show in what
    // is read.
    for (bool inlineStrings : {false, true}) {
        const QString path = file(inlineStrings ? "inline.xlsx" : "shared.xlsx");
        // The answer sheet is not the first one, and its name is matched without regard to case.
        ASSERT_TRUE(writeWorkbook(path, {{"Other", {{2, 3, 9}}}, {kSheet.toUpper(), cells}}, inlineStrings));
        // C9 is asked for although the workbook has no such cell, so its absence below is not just
        // a reference left out of the request. C2 also shows which sheet was read: "Other" holds 9
        // there, the answer sheet 1.
        const SheetCells read = readSheetCells(path, kSheet,
                                               QStringList(expected.keys()) << "C9"
                                                                            << "D2");
        ASSERT_EQ(read.status, SheetReadStatus::Read) << read.detail.toStdString();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(read.cells.value(it.key()), it.value()) << it.key().toStdString() << " inline " << inlineStrings;
        EXPECT_FALSE(read.cells.contains("C9")); // empty cells are absent
    }
}

// What other writers do: cells without references, rich text with phonetic runs, a workbook part
// at another path with an absolute relationship target.
TEST_F(SheetReaderTest, FollowsRelationshipsAndImpliedCellPositions)
{
    // Row 2 names no cells, so its three land in A2, B2 and C2. The next row has no number and
    // relies on its cell's own C3. C4 has a formula along with its stored result, and it is the
    // result that counts.
    const QByteArray sheet = worksheetXml(
        R"(<row r="2"><c><v>7</v></c><c><v>8</v></c><c t="s"><v>0</v></c></row>)"
        R"(<row><c r="C3" t="inlineStr"><is><r><t>ab</t></r><r><t xml:space="preserve">c </t></r><rPh><t>x</t></rPh></is></c></row>)"
        R"(<row r="4"><c r="C4" t="str"><f>A1</f><v>2</v></c><c r="Z4" t="e"><v>#N/A</v></c></row>)"
        R"(<row r="5"><c><v>9</v></c><c><v>10</v></c></row>)");
    // The two runs join to "yes". The text under rPh is a reading aid and must stay out of the
    // string.
    const QByteArray shared =
        R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<si><r><t>y</t></r><r><t>es</t></r><rPh sb="0" eb="1"><t>phonetic</t></rPh></si></sst>)";
    // The edits below go by position, so they depend on the order in which minimalPackage returns
    // its parts. QByteArray::replace does nothing when its text is not found, so a changed order
    // or target would leave the package unaltered without an error here.
    QList<QPair<QString, QByteArray>> parts = minimalPackage(sheet, shared);
    parts[1].second.replace("Target=\"xl/workbook.xml\"", "Target=\"/book/main.xml\"");
    parts[2].first = "book/main.xml";
    parts[3].first = "book/_rels/main.xml.rels";
    // A leading slash resolves from the package root, whereas the shared strings' "../xl/"
    // resolves from book/, the directory of the workbook part. Both end up in xl/, where those
    // parts still are.
    parts[3].second.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"/xl/worksheets/sheet1.xml\"");
    parts[3].second.replace("Target=\"sharedStrings.xml\"", "Target=\"../xl/sharedStrings.xml\"");
    const QString path = file("hand.xlsx");
    ASSERT_TRUE(writeZip(path, parts));

    const SheetCells read = readSheetCells(path, kSheet, {"A2", "B2", "C2", "C3", "C4", "Z4", "A5", "B5"});
    ASSERT_EQ(read.status, SheetReadStatus::Read) << read.detail.toStdString();
    EXPECT_EQ(read.cells.value("A2"), "7");
    EXPECT_EQ(read.cells.value("B2"), "8");
    EXPECT_EQ(read.cells.value("C2"), "yes");
    // The trailing blank must survive, since the run asks for xml:space="preserve".
    EXPECT_EQ(read.cells.value("C3"), "abc ");
    EXPECT_EQ(read.cells.value("C4"), "2");
    EXPECT_EQ(read.cells.value("Z4"), "#N/A");
    // A new row starts again at column A.
    EXPECT_EQ(read.cells.value("A5"), "9");
    EXPECT_EQ(read.cells.value("B5"), "10");
}

TEST_F(SheetReaderTest, MissingWorksheetIsToldApartFromDamage)
{
    // The workbook itself is sound, so the caller has to learn that the sheet is absent, not that
    // the file is unreadable.
    const QString path = file("other.xlsx");
    ASSERT_TRUE(writeWorkbook(path, {{"Sheet1", {{2, 3, 1}}}}));
    EXPECT_EQ(readSheetCells(path, kSheet, {"C2"}).status, SheetReadStatus::NoSuchSheet);
}

// Files built to exhaust memory or time come back unreadable, within the limits given.
TEST_F(SheetReaderTest, RefusesWhatGoesBeyondTheLimits)
{
    // Starting from the defaults leaves the other limits as they are. The lowered ones let small
    // files go over them.
    SheetReadLimits small = SheetReadLimits::defaults();
    small.maxPartBytes = 256 * 1024;
    small.maxPartElements = 5000;
    small.maxEntries = 20;

    QByteArray manyCells;
    // Each cell is two elements and 15 bytes: 6000 of them make 12000 elements, over the 5000
    // allowed, but 90000 bytes, well under 262144. The element count is therefore what stops this
    // part.
    for (int i = 0; i < 6000; ++i)
        manyCells += "<c><v>1</v></c>";
    QByteArray hugeShared =
        R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // At least 307200 bytes, over the 262144 allowed for a part, while the sheet that refers to it
    // stays tiny.
    while (hugeShared.size() < 300 * 1024)
        hugeShared += "<si><t>padding padding padding</t></si>";
    hugeShared += "</sst>";
    QList<QPair<QString, QByteArray>> manyEntries =
        minimalPackage(worksheetXml(R"(<row r="2"><c r="C2"><v>1</v></c></row>)"));
    // The 30 extra entries exceed the limit of 20 by themselves, whatever the package already
    // holds.
    for (int i = 0; i < 30; ++i)
        manyEntries.append({QStringLiteral("extra/%1.bin").arg(i), "x"});

    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> parts;
    };
    // The entity case is small on purpose: b expands to 8 * 10 = 80 letters, so the size of its
    // text cannot be what gets it refused.
    const QList<Case> cases = {
        // 64 MiB of blanks deflate to about 64 KiB: a zip bomb in miniature.
        {"inflates too far", minimalPackage(worksheetXml(QByteArray(64 * 1024 * 1024, ' ')))},
        {"too many elements", minimalPackage(worksheetXml("<row r=\"2\">" + manyCells + "</row>"))},
        {"huge shared strings",
         minimalPackage(worksheetXml(R"(<row r="2"><c r="C2" t="s"><v>5</v></c></row>)"), hugeShared)},
        {"entity expansion",
         minimalPackage(
             R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
             R"(<worksheet><sheetData><row r="2"><c r="C2" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)")},
        {"too many entries", manyEntries},
    };
    for (const Case& c : cases) {
        const QString path = file(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(path, c.parts)) << c.name;
        const SheetCells read = readSheetCells(path, kSheet, {"C2", "Z3"}, small);
        EXPECT_EQ(read.status, SheetReadStatus::Unreadable) << c.name;
        EXPECT_FALSE(read.detail.isEmpty()) << c.name;
    }

    // The same package under the program's own limits: a part inflating past them is refused.
    const QString bomb = file("bomb.xlsx");
    // The blanks by themselves are one byte over the limit, before worksheetXml adds its own
    // markup.
    ASSERT_TRUE(
        writeZip(bomb, minimalPackage(worksheetXml(QByteArray(SheetReadLimits::defaults().maxPartBytes + 1, ' ')))));
    EXPECT_EQ(readSheetCells(bomb, kSheet, {"C2"}).status, SheetReadStatus::Unreadable);
}

// Qt's XML reader is quadratic in the attributes of one element (200 000 of them took minutes), so
// attributes are counted before it runs: these come back unreadable under the program's own limits.
TEST_F(SheetReaderTest, RefusesElementsWithTooManyOrTooLongAttributes)
{
    // The attribute names are numbered because a repeated name would already be an XML error, and
    // the part could then be refused without the count being tested.
    QByteArray manyAttributes = R"(<row r="2"><c r="C2")";
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "><v>1</v></c></row>";
    const QByteArray longAttribute =
        R"(<row r="2" x=")" + QByteArray(100 * 1024, 'x') + R"("><c r="C2"><v>1</v></c></row>)";
    QByteArray manyLongAttributes;
    // Each value is 61440 bytes, less than the 102400 of the case above, but 200 of them add up to
    // 12288000. This tests the sum over the part, not the limit for one element.
    for (int i = 0; i < 200; ++i)
        manyLongAttributes += "<row r=\"" + QByteArray::number(i + 1) + "\" x='" + QByteArray(60 * 1024, 'y') + "'/>";
    // The expected detail names the limit that was hit. Without it, a file refused for another
    // reason would still pass.
    const struct {
        const char* name;
        QByteArray rows;
        const char* detail;
    } cases[] = {
        {"many attributes", manyAttributes, "attributes on one element"},
        {"long attribute", longAttribute, "attribute bytes on one element"},
        {"attribute bytes of the part", manyLongAttributes, "attribute bytes in a workbook part"},
    };
    for (const auto& c : cases) {
        const QString path = file(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(path, minimalPackage(worksheetXml(c.rows)))) << c.name;
        const SheetCells read = readSheetCells(path, kSheet, {"C2"});
        EXPECT_EQ(read.status, SheetReadStatus::Unreadable) << c.name;
        EXPECT_TRUE(read.detail.contains(QLatin1String(c.detail))) << c.name << ": " << read.detail.toStdString();
    }
    // Quotes and '>' inside attribute values, comments and CDATA do not confuse the count.
    const QString honest = file("honest.xlsx");
    // The '>' in x does not end the tag, and the markup inside CDATA is text that must come back
    // unchanged as the value of C2.
    ASSERT_TRUE(writeZip(
        honest,
        minimalPackage(worksheetXml(
            R"(<!-- a="1" b="2" --><row r="2" spans='1:3' x="a>b"><c r="C2" t="str"><v><![CDATA[=<x y="">]]></v></c></row>)"))));
    const SheetCells read = readSheetCells(honest, kSheet, {"C2"});
    ASSERT_EQ(read.status, SheetReadStatus::Read) << read.detail.toStdString();
    EXPECT_EQ(read.cells.value("C2"), "=<x y=\"\">");
}

TEST_F(SheetReaderTest, StopsReadingAfterTheLastWantedRow)
{
    // Garbage after the rows that matter is never reached.
    const QByteArray sheet = R"(<?xml version="1.0"?><worksheet><sheetData><row r="2"><c r="C2"><v>1</v></c></row>)"
                             R"(<row r="200"><c r="C200"><v>1</v></c></row><<<not xml at all)";
    const QString path = file("tail.xlsx");
    ASSERT_TRUE(writeZip(path, minimalPackage(sheet)));
    // C176 has no cell, but asking for it makes 176 the last wanted row, so reading goes on past
    // C2. Row 200 lies beyond it, and reading can end there, before the broken tail.
    const SheetCells read = readSheetCells(path, kSheet, {"C2", "C176"});
    ASSERT_EQ(read.status, SheetReadStatus::Read) << read.detail.toStdString();
    EXPECT_EQ(read.cells.value("C2"), "1");
}

} // namespace
