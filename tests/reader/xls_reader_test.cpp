/*
 * Tests the reading of .xls workbooks, which are BIFF8 record streams inside a compound file.
 * Helpers build the cell records, workbookStream joins them with sheet names and shared strings,
 * compoundFile wraps the stream in sectors, and the fixture writes the bytes to disk and reads
 * them back. The first two tests cover a stream in ordinary sectors and one in the mini stream.
 * The last one first proves that its undamaged files can be read, then alters containers or
 * records and matches the reason given for each refusal.
 */
#include "reader/workbook_reader.h"
#include "support/xls_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::capture;
using namespace velor::reader;
using namespace velor::testing::xls;

namespace {

const QString kSheet = QStringLiteral("VELOR-Answers");

class XlsReaderTest : public ::testing::Test {
protected:
    // The check is an EXPECT because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns one. The QFile closes on leaving the function, so the
    // bytes are on disk before a caller opens the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The default references are C2 and Z3. Z3 is where the damage test puts its text cells, so
    // those cells are among the wanted ones.
    SheetCells read(const QString& name, const QByteArray& bytes, const QStringList& wanted = {"C2", "Z3"})
    {
        return readSheetCells(write(name, bytes), kSheet, wanted);
    }
    QTemporaryDir m_dir;
};

// Every kind of cell record a spreadsheet program writes, with shared strings long enough to be
// split over CONTINUE records in the middle of their characters (one-byte and two-byte ones).
TEST_F(XlsReaderTest, ReadsEveryKindOfCellRecord)
{
    QStringList strings;
    for (int i = 0; i < 40; ++i)
        strings << QStringLiteral("padding %1 ").arg(i).repeated(3);
    strings << QStringLiteral("بلي، اين پاسخ طولاني است كه از مرز ركورد مي گذرد").repeated(3) << QStringLiteral("MARK")
            << QStringLiteral("yes across the boundary").repeated(4);
    // The loop filled indexes 0 to 39, so the Persian text is string 40, MARK is 41 and the last
    // one is 42. Adding a string before them shifts the indexes used by the cells below.
    const int persian = 40;

    // Records count rows and columns from 0, so number(1, 2, 1) is C2 and (2, 25) is Z3. The flag
    // in rkInteger(250, true) stands for hundredths, which gives 2.5. The one MULRK record starts
    // at column 1 and fills B6, C6 and D6.
    QByteArray cells = number(1, 2, 1) + rk(2, 2, rkInteger(2)) + rk(3, 2, rkInteger(250, true)) +
                       rk(4, 2, rkDouble(-2.5)) + mulRk(5, 1, {rkInteger(7), rkInteger(8), rkInteger(-9)}) +
                       labelSst(6, 2, quint32(persian)) + labelSst(2, 25, quint32(persian + 1)) +
                       labelSst(7, 2, quint32(persian + 2)) + label(8, 2, QStringLiteral("نه")) +
                       boolErr(9, 2, 1, false) + boolErr(10, 2, 0, false) + boolErr(11, 2, 0x2A, true) +
                       formulaNumber(12, 2, 2) + formulaText(13, 2, QStringLiteral("text from a formula")) +
                       number(14, 2, 0.1);
    // A chart embedded in the sheet carries its own BOF..EOF; its records are not the sheet's cells.
    cells += bof(0x0020) + number(15, 2, 99) + eof();
    // Enough cells to put the stream beyond the mini stream's 4096 bytes.
    for (int row = 100; row < 400; ++row)
        cells += number(row, 0, row);
    // A piece size of 200 bytes makes the strings break in many places. The check that follows
    // keeps the test from passing on a table too short to be split.
    const QByteArray shared = sharedStrings(strings, 200);
    ASSERT_GT(shared.size(), 5 * 200) << "the strings are split over CONTINUE records";
    // Each sheet has its own trap: "Other" has a different value in C2, "Chart" is of a kind that
    // must not count as a worksheet, and the wanted name is in lower case.
    const QByteArray stream =
        workbookStream({{"Other", number(1, 2, 5)}, {"Chart", {}, 2}, {kSheet.toLower(), cells}}, shared);

    const QMap<QString, QString> expected = {
        {"C2", "1"},      {"C3", "2"},
        {"C4", "2.5"},    {"C5", "-2.5"},
        {"B6", "7"},      {"C6", "8"},
        {"D6", "-9"},     {"C7", strings[persian]},
        {"Z3", "MARK"},   {"C8", strings[persian + 2]},
        {"C9", "نه"},     {"C10", "TRUE"},
        {"C11", "FALSE"}, {"C12", "#N/A"},
        {"C13", "2"},     {"C14", "text from a formula"},
        {"C15", "0.1"},   {"A400", "399"},
    };
    // The 300 filler cells take 18 bytes each, 5400 in total, which is past the 4096 limit without
    // counting the rest.
    const Container file = compoundFile(stream);
    ASSERT_FALSE(file.mini);
    // E6 is the column just after the three MULRK values, so a reader that took one value too many
    // would fill it.
    const SheetCells sheet = read("kinds.xls", file.bytes,
                                  QStringList(expected.keys()) << "C16"
                                                               << "E6");
    ASSERT_EQ(sheet.status, SheetReadStatus::Read) << sheet.detail.toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(sheet.cells.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    EXPECT_FALSE(sheet.cells.contains("C16")); // only in the embedded chart
    EXPECT_FALSE(sheet.cells.contains("E6"));

    // The same bytes read under another sheet name must give that sheet's C2, which is 5 and not
    // 1.
    const SheetCells other = readSheetCells(write("kinds-other.xls", file.bytes), "OTHER", {"C2"});
    EXPECT_EQ(other.cells.value("C2"), "5");
    EXPECT_EQ(readSheetCells(write("kinds-none.xls", file.bytes), "Chart", {"C2"}).status,
              SheetReadStatus::NoSuchSheet);
}

// A workbook small enough to sit in the mini stream, read through the answer-workbook path.
TEST_F(XlsReaderTest, ReadsAnAnswerWorkbookFromTheMiniStream)
{
    const WorkbookLayout layout = WorkbookLayout::installed();
    QByteArray cells = labelSst(2, 25, 0);
    // Item 1 goes to record row 1, which is C2, with the value 1 % 2 + 1 = 2; item 2 goes to C3
    // with 1. Neighbouring items differ, so answers shifted by one row would show.
    for (int item = 1; item <= answers::kItemCount; ++item)
        cells += rk(item, 2, rkInteger(item % 2 + 1));
    // The marker is string 0, the index used by the cell in Z3.
    const Container file = compoundFile(workbookStream({{layout.sheet, cells}}, sharedStrings({layout.marker})));
    ASSERT_TRUE(file.mini);
    const WorkbookImport read = readAnswerWorkbook(write("mini.xls", file.bytes), layout);
    ASSERT_EQ(read.outcome, WorkbookImport::Outcome::Read) << read.detail.toStdString();
    // Answers are indexed from 0, so item 1 is answers[0]. The expected value goes through
    // storedFromWorkbookValue, so the test does not depend on how an answer is stored.
    for (int item = 1; item <= answers::kItemCount; ++item)
        EXPECT_EQ(read.answers[size_t(item - 1)], answers::storedFromWorkbookValue(QString::number(item % 2 + 1)));
}

// Damaged and hostile containers and records: each is refused with a reason, none is read.
TEST_F(XlsReaderTest, RefusesDamagedContainersAndRecords)
{
    // 399 records of 18 bytes are 7182 bytes: past the mini stream's limit and spread over at
    // least 15 sectors, which the chain cases below need.
    QByteArray cells;
    for (int row = 1; row < 400; ++row)
        cells += number(row, 2, row);
    const QByteArray stream = workbookStream({{kSheet, cells + labelSst(2, 25, 0)}}, sharedStrings({"MARK"}));
    const Container good = compoundFile(stream);
    // Both bases must be readable as they are. Otherwise the refusals below would say nothing
    // about the damage done to them.
    ASSERT_EQ(read("good.xls", good.bytes).status, SheetReadStatus::Read);
    const Container small = compoundFile(workbookStream({{kSheet, number(1, 2, 1)}}));
    ASSERT_TRUE(small.mini);
    ASSERT_EQ(read("small.xls", small.bytes).status, SheetReadStatus::Read);

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* detail;
    };
    QList<Case> cases;
    // Works on a copy of the base, so one case's damage does not carry over into the next. The
    // container keeps its sector numbers beside the bytes, which lets a change find the field it
    // alters.
    auto damaged = [&](const char* name, const Container& base, auto change, const char* detail) {
        Container c = base;
        change(c);
        cases.append({name, c.bytes, detail});
    };
    // The second sector of the stream points back to the first, so following the chain would go
    // round without end.
    damaged(
        "FAT cycle", good, [](Container& c) { c.setFat(c.firstStreamSector + 1, quint32(c.firstStreamSector)); },
        "loops");
    // A FAT sector has 512 / 4 = 128 entries. With one such sector the target is 127, an index the
    // FAT still describes but for which the file has no bytes.
    damaged(
        "FAT points past the file", good,
        [](Container& c) { c.setFat(c.firstStreamSector + 2, quint32(c.fatSectors * 128 - 1)); }, "beyond the end");
    damaged(
        "stream starts out of range", good,
        [](Container& c) { set32(c.bytes, c.directoryEntryOffset(1) + 116, 0x00FFFF00); }, "out of range");
    // The claimed size is 600 bytes less than the file, so comparing it with the file's size is
    // not enough. The header, a FAT sector and a directory sector take 1536 bytes the stream
    // cannot have, so its chain must end at least 936 bytes early.
    damaged(
        "stream longer than its chain", good,
        [](Container& c) { set32(c.bytes, c.directoryEntryOffset(1) + 120, quint32(c.bytes.size() - 600)); },
        "ends after");
    damaged(
        "stream larger than the file", good,
        [](Container& c) { set32(c.bytes, c.directoryEntryOffset(1) + 120, 0x7FFFFFFF); }, "bytes in");
    damaged(
        "truncated", good, [](Container& c) { c.bytes.chop(1000); }, "beyond the end");
    damaged(
        "directory tree loop", good,
        [](Container& c) {
            // Renaming the entry keeps the search from ending here. It then has to follow the link
            // at offset 68, which leads back to this same entry.
            c.bytes[c.directoryEntryOffset(1)] = 'X';
            set32(c.bytes, c.directoryEntryOffset(1) + 68, 1);
        },
        "loops");
    damaged(
        "more FAT sectors than the file holds", good, [](Container& c) { set32(c.bytes, 44, 100000); }, "FAT sectors");
    // Unlike 100000, a count of 3 is plausible for the file's size, so the fault shows when the
    // extra FAT sectors are looked up.
    damaged(
        "FAT sector missing", good, [](Container& c) { set32(c.bytes, 44, 3); }, "outside the file");
    // The first entry of the mini FAT is set to 0, its own index, so the chain repeats its first
    // mini sector.
    damaged(
        "mini FAT cycle", small,
        [](Container& c) { set32(c.bytes, Container::sectorOffset(c.directorySector + 1), 0); }, "loops");
    damaged(
        "no Workbook stream", good, [](Container& c) { c.bytes[c.directoryEntryOffset(1)] = 'X'; },
        "no Workbook stream");
    damaged(
        "sector size", good, [](Container& c) { c.bytes[30] = 20; }, "sector shift");
    // The stream's last sector moved just past what the FAT describes, with its bytes intact: a
    // bound that let the index equal the FAT's size would read the stream whole.
    damaged(
        "chain index at the FAT's size", good,
        [](Container& c) {
            // With one FAT sector, beyond is 128, one more than the last index described. The file
            // is padded with zeros up to that sector's place and the copied 512 bytes follow, so
            // the link from the sector before leads to real data.
            const int last = c.firstStreamSector + c.streamSectors - 1;
            const int beyond = c.fatSectors * 128;
            const QByteArray bytes = c.bytes.mid(Container::sectorOffset(last), 512);
            c.bytes = c.bytes.leftJustified(Container::sectorOffset(beyond), '\0') + bytes;
            c.setFat(last - 1, quint32(beyond));
        },
        "sector index 128 is out of range");
    // Only the refusal names entry 4: past the bound, an id of 4 is never out of range.
    damaged(
        "directory entry id at the entry count", good,
        [](Container& c) { set32(c.bytes, c.directoryEntryOffset(0) + 76, 4); }, "directory entry 4 is out of range");

    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("s%1").arg(i);
    // The good cells come first and the odd record after them. C2 is thus already read when the
    // fault appears, and returning what was read so far would not count as a refusal.
    auto workbook = [&](const QByteArray& sheetCells, const QByteArray& shared = {}, const QByteArray& globals = {}) {
        return compoundFile(workbookStream({{kSheet, cells + sheetCells}}, shared, globals)).bytes;
    };
    // The index lies just below the claimed count, so comparing those two would let it through. It
    // has to be checked against the 3000 strings that are really there.
    cases.append({"huge shared-string count",
                  workbook(labelSst(2, 25, 0xFFFFFFF0), sharedStrings(many, 8224, 0xFFFFFFFF)), "is missing"});
    cases.append({"text cell without shared strings", workbook(labelSst(2, 25, 0)), "no shared strings"});
    cases.append({"encrypted", workbook({}, {}, record(0x002F, QByteArray(6, '\0'))), "encrypted"});
    // Ten bytes are the four-byte header and six of the 14 data bytes it announces.
    cases.append({"record past the stream", workbook(record(0x0203, QByteArray(14, '\0')).left(10)), "cut short"});
    cases.append({"short cell record", workbook(record(0x0203, QByteArray(8, '\0'))), "too short"});
    // The text claims 255 one-byte characters, but two follow in the record.
    cases.append({"text past its record",
                  workbook(record(0x0204, cellHead(2, 25) + QByteArray("\xFF\x00\x00", 3) + "ab")), "runs past"});
    // A MULRK record has 6 bytes around its values and 6 for each value. Of 13 bytes, 7 would be
    // left for values, which is no whole number of them.
    cases.append({"bad MULRK", workbook(record(0x00BD, QByteArray(13, '\0'))), "bad size"});
    // A two-byte sheet name of 13 characters in a record with room for 13 bytes: read with a
    // one-byte bound, the next record's bytes would become the rest of the name.
    QByteArray shortName;
    // The name's length is given in characters and the last byte marks them as two bytes wide, so
    // 26 bytes are announced and 13 are appended.
    put32(shortName, 0);
    shortName.append(char(0)).append(char(0)).append(char(kSheet.size())).append(char(1));
    cases.append({"two-byte sheet name past its record",
                  workbook({}, {}, record(0x0085, shortName + characters(kSheet, true).left(kSheet.size()))),
                  "a sheet name runs past its record"});
    QByteArray lost = workbookStream({{kSheet, cells}});
    // With no other globals, the sheet's record directly follows the BOF record, and its position
    // field comes after a four-byte header.
    set32(lost, bof(0x0005).size() + 4, 0x7FFFFFF0); // the sheet's position
    cases.append({"sheet beyond the stream", compoundFile(lost).bytes, "beyond the workbook stream"});
    QByteArray older = workbookStream({{kSheet, cells}});
    // The version field follows the four-byte header of the first record, low byte first, so these
    // two bytes make it 0x0500.
    older[4] = 0x00;
    older[5] = 0x05;
    cases.append({"BIFF5", compoundFile(older).bytes, "BIFF8"});
    // The stream is the good one. Its name "Book" is what marks the container as older.
    cases.append({"BIFF5 container", compoundFile(stream, "Book").bytes, "older than BIFF8"});

    for (const Case& c : cases) {
        const SheetCells sheet = read(QStringLiteral("%1.xls").arg(c.name), c.bytes);
        EXPECT_EQ(sheet.status, SheetReadStatus::Unreadable) << c.name;
        EXPECT_TRUE(sheet.detail.contains(QLatin1String(c.detail))) << c.name << ": " << sheet.detail.toStdString();
    }
}

} // namespace
