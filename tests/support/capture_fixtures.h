/*
 * Builds input files for tests at several levels of control: whole workbooks from a list of cells,
 * zip packages from raw parts, plain or pseudo-random bytes, and answer databases.
 * writeAnswerWorkbook() arranges marker and answers as cells and hands them to writeWorkbook().
 * For sheets that a library would not produce, worksheetXml() wraps the row XML, minimalPackage()
 * places it among the other parts and writeZip() packs them. The file writers report failure by
 * their return value, except writeAnswerFile(), which records test failures itself and returns the
 * path.
 */
#pragma once

// Files the capture tests read: workbooks written with libxlsxwriter, zip packages written by hand
// with zlib, answer files as SQLite databases.

#include "capture/answer_set.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zlib.h>

namespace velor::testing {

struct Cell {
    int row;        // 1-based, as shown in a spreadsheet
    int column;     // 1-based: A = 1
    QVariant value; // int/double: number, QString: text, bool: boolean
};

struct Sheet {
    QString name;
    QList<Cell> cells;
};

// A workbook written by libxlsxwriter. With constantMemory, strings are written inline instead of
// through the shared-string table.
inline bool writeWorkbook(const QString& path, const QList<Sheet>& sheets, bool constantMemory = false)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return false;
    for (const Sheet& s : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        QList<Cell> cells = s.cells;
        // Constant-memory mode needs the rows in order.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            // Row decides first, then column. Cells at the same position keep their given order,
            // so the later one is written last.
            return std::pair(a.row, a.column) < std::pair(b.row, b.column);
        });
        for (const Cell& c : cells) {
            // libxlsxwriter counts from 0: Z3, given as row 3 and column 26, is written at row 2
            // and column 25.
            const lxw_row_t row = lxw_row_t(c.row - 1);
            const lxw_col_t column = lxw_col_t(c.column - 1);
            switch (c.value.typeId()) {
            case QMetaType::Bool:
                worksheet_write_boolean(sheet, row, column, c.value.toBool(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::Double:
                worksheet_write_number(sheet, row, column, c.value.toDouble(), nullptr);
                break;
            // Any other type is written as its text, including a 64-bit integer, so numbers have
            // to be passed as int or double.
            default:
                worksheet_write_string(sheet, row, column, c.value.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// An answer workbook in the blank workbook's layout: marker in Z3, item i's answer in C(i + 1).
inline bool writeAnswerWorkbook(const QString& path, const QString& sheet, const QString& marker,
                                const QMap<int, QVariant>& answers, bool constantMemory = false)
{
    Sheet s{sheet, {}};
    s.cells.append({3, 26, marker});
    // Item 1 lands in C2 and item 175 in C176; an item missing from the map gets no cell at all.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        s.cells.append({it.key() + 1, 3, it.value()});
    return writeWorkbook(path, {s}, constantMemory);
}

// A zip archive with exactly these entries (deflated), for packages no spreadsheet program would write.
inline bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    // Zip stores numbers with the low byte first: 0x0800 becomes the bytes 00 08.
    auto put16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](QByteArray& b, quint32 v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    // Both grow together: out takes each entry's local header and data, directory the matching
    // central record, which may only follow after the last entry.
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        z_stream z = {};
        // Negative window bits give a raw deflate stream. Zip entries need that, because the zlib
        // header and checksum would not be understood there.
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // deflateBound() is the worst-case size, so a single deflate() call with Z_FINISH can
        // complete the stream.
        QByteArray packed(int(deflateBound(&z, uLong(data.size()))), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
        packed.resize(qsizetype(z.total_out));
        // Released before the check so that the failure path does not leak the stream state.
        deflateEnd(&z);
        if (!done)
            return false;
        // Zip wants the checksum of the unpacked data, not of the packed bytes.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const QByteArray fileName = name.toUtf8();
        // Taken before the local header is appended, since the central record must point at its
        // first byte; for the first entry this is 0.
        const quint32 offset = quint32(out.size());
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, 8);
        put16(out, 0);
        // A fixed DOS date: 1 * 32 for January plus 1 for the day, with the year bits 0 for 1980.
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(data.size()));
        put16(out, quint32(fileName.size()));
        put16(out, 0);
        out.append(fileName).append(packed);
        directory.append("PK\x01\x02", 4);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 8);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(packed.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint32(fileName.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(fileName);
    }
    // Read before the directory is appended, so it is the position where the directory starts.
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    out.append("PK\x05\x06", 4);
    put16(out, 0);
    put16(out, 0);
    // The count goes in twice, for this disk and for the whole archive. With 16 bits and no ZIP64
    // records, an archive must stay below 65535 entries.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// The parts of a minimal .xlsx around one worksheet XML (and optional shared strings).
inline QList<QPair<QString, QByteArray>> minimalPackage(const QByteArray& sheetXml,
                                                        const QByteArray& sharedStrings = {},
                                                        const QString& sheetName = QStringLiteral("VELOR-Answers"))
{
    // sheetName goes into the XML unescaped, so a name with an ampersand, a quote or an angle
    // bracket has to be escaped by the caller.
    QList<QPair<QString, QByteArray>> parts = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name=")" +
             sheetName.toUtf8() + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStrings});
    return parts;
}

inline QByteArray worksheetXml(const QByteArray& sheetData)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           sheetData + "</sheetData></worksheet>";
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Deterministic junk.
inline QByteArray junk(int size, unsigned seed = 7)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence defined. The byte is
        // taken from bits 16 to 23, because the low bits of such a generator repeat quickly. With
        // seed 7 the first byte is 108.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// One row of an answer file: item -> stored answer.
using AnswerFileRow = QMap<int, QString>;

// An answer file as the examinee-side program writes it: Answer and B2 with the given rows; the
// tables named in skipTables are left out.
inline QString writeAnswerFile(const QString& path, const QList<AnswerFileRow>& rows,
                               const QStringList& skipTables = {})
{
    QString error;
    auto db = Database::create(path, &error);
    EXPECT_TRUE(db) << error.toStdString();
    for (const TableSchema& table : schema::tablesOf(DbFile::Staging)) {
        if (!skipTables.contains(table.name)) {
            EXPECT_TRUE(db->exec(schema::createTableSql(table))) << db->lastError().toStdString();
        }
    }
    // Each map gives one row in Answer and one in B2, even when it holds no item for one of them.
    for (const AnswerFileRow& row : rows) {
        for (const QString& table : {QStringLiteral("Answer"), QStringLiteral("B2")}) {
            if (skipTables.contains(table))
                continue;
            // Columns, marks and values grow in step, so each bound value meets its column. The
            // code is 1 in every row, so several rows share it.
            QStringList columns{"Code"}, marks{"?"};
            QVariantList values{"1"};
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                if (answers::tableOf(it.key()) == table) {
                    columns << quoteIdentifier(answers::fieldOf(it.key()));
                    marks << "?";
                    values << it.value();
                }
            }
            EXPECT_TRUE(db->exec(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), marks.join(',')),
                values))
                << db->lastError().toStdString();
        }
    }
    return path;
}

} // namespace velor::testing
