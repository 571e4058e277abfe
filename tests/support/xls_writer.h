#pragma once

// Writes legacy .xls workbooks byte by byte: BIFF8 records in a version-3 compound file. Debian has
// no .xls writer, and hand-made files are also what it takes to build the damaged ones a reader
// must refuse. Used by the capture tests and by the fuzz seed generator; Qt Core only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstring>

namespace velor::testing::xls {

inline void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}
inline void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
inline void putDouble(QByteArray& out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, quint32(bits));
    put32(out, quint32(bits >> 32));
}
inline void set32(QByteArray& bytes, qsizetype at, quint32 value)
{
    QByteArray v;
    put32(v, value);
    bytes.replace(at, 4, v);
}

inline bool isWide(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}
// Characters as BIFF8 stores them: one byte each when every one fits, else UTF-16LE.
inline QByteArray characters(const QString& text, bool wide)
{
    QByteArray out;
    for (QChar c : text) {
        if (wide)
            put16(out, c.unicode());
        else
            out.append(char(c.unicode()));
    }
    return out;
}

inline QByteArray record(quint16 type, const QByteArray& data)
{
    QByteArray out;
    put16(out, type);
    put16(out, quint32(data.size()));
    return out + data;
}

// A cell record's row, column (both 0-based) and format index.
inline QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, quint32(row));
    put16(d, quint32(column));
    put16(d, 15);
    return d;
}

inline QByteArray bof(quint16 substream)
{
    QByteArray d;
    put16(d, 0x0600);
    put16(d, substream);
    put32(d, 0);
    put32(d, 0);
    put32(d, 0x0600);
    return record(0x0809, d);
}
inline QByteArray eof()
{
    return record(0x000A, {});
}

inline QByteArray number(int row, int column, double value)
{
    QByteArray d = cellHead(row, column);
    putDouble(d, value);
    return record(0x0203, d);
}
// An RK value holding an integer (30 bits), optionally to be divided by 100.
inline quint32 rkInteger(qint32 value, bool hundredths = false)
{
    return (quint32(value) << 2) | 0x02 | (hundredths ? 0x01 : 0x00);
}
// An RK value holding the top 30 bits of a double (exact for values such as 2.5).
inline quint32 rkDouble(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return quint32(bits >> 32) & 0xFFFFFFFC;
}
inline QByteArray rk(int row, int column, quint32 value)
{
    QByteArray d = cellHead(row, column);
    put32(d, value);
    return record(0x027E, d);
}
inline QByteArray mulRk(int row, int firstColumn, const QList<quint32>& values)
{
    QByteArray d;
    put16(d, quint32(row));
    put16(d, quint32(firstColumn));
    for (quint32 v : values) {
        put16(d, 15);
        put32(d, v);
    }
    put16(d, quint32(firstColumn + values.size() - 1));
    return record(0x00BD, d);
}
inline QByteArray labelSst(int row, int column, quint32 index)
{
    QByteArray d = cellHead(row, column);
    put32(d, index);
    return record(0x00FD, d);
}
inline QByteArray unicodeString(const QString& text)
{
    QByteArray d;
    put16(d, quint32(text.size()));
    d.append(char(isWide(text) ? 1 : 0));
    return d + characters(text, isWide(text));
}
inline QByteArray label(int row, int column, const QString& text)
{
    return record(0x0204, cellHead(row, column) + unicodeString(text));
}
inline QByteArray boolErr(int row, int column, quint8 value, bool isError)
{
    QByteArray d = cellHead(row, column);
    d.append(char(value)).append(char(isError ? 1 : 0));
    return record(0x0205, d);
}
// A formula cell with its cached value; the parsed formula itself is left empty.
inline QByteArray formula(int row, int column, const QByteArray& cachedValue)
{
    QByteArray d = cellHead(row, column) + cachedValue;
    put16(d, 0);
    put32(d, 0);
    put16(d, 0);
    return record(0x0006, d);
}
inline QByteArray formulaNumber(int row, int column, double value)
{
    QByteArray v;
    putDouble(v, value);
    return formula(row, column, v);
}
// A formula whose cached value is text, which follows in a STRING record.
inline QByteArray formulaText(int row, int column, const QString& text)
{
    const QByteArray v("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
    return formula(row, column, v) + record(0x0207, unicodeString(text));
}

// The shared-string table, split into CONTINUE records of at most `maxData` bytes. A string's
// characters may go on in the next record, which then starts with a flags byte of its own.
inline QByteArray sharedStrings(const QStringList& strings, int maxData = 8224, quint32 declaredCount = 0)
{
    QList<QByteArray> records{QByteArray()};
    put32(records.last(), declaredCount ? declaredCount : quint32(strings.size()));
    put32(records.last(), declaredCount ? declaredCount : quint32(strings.size()));
    for (const QString& s : strings) {
        const bool wide = isWide(s);
        const int width = wide ? 2 : 1;
        // The string's head and its first character stay together.
        if (records.last().size() + 3 + width > maxData)
            records.append(QByteArray());
        put16(records.last(), quint32(s.size()));
        records.last().append(char(wide ? 1 : 0));
        for (QChar c : s) {
            if (records.last().size() + width > maxData) {
                records.append(QByteArray());
                records.last().append(char(wide ? 1 : 0));
            }
            records.last() += characters(QString(c), wide);
        }
    }
    QByteArray out = record(0x00FC, records.first());
    for (qsizetype i = 1; i < records.size(); ++i)
        out += record(0x003C, records[i]);
    return out;
}

struct Sheet {
    QString name;
    QByteArray cells; // cell records, between the sheet's BOF and EOF
    quint8 type = 0;  // 0 worksheet, 2 chart
};

inline QByteArray boundSheet(quint32 position, const Sheet& sheet)
{
    QByteArray d;
    put32(d, position);
    d.append(char(0)).append(char(sheet.type));
    d.append(char(sheet.name.size())).append(char(isWide(sheet.name) ? 1 : 0));
    return record(0x0085, d + characters(sheet.name, isWide(sheet.name)));
}

// The "Workbook" stream: the globals (sheet list, shared strings, `extraGlobals`) and the sheets.
inline QByteArray workbookStream(const QList<Sheet>& sheets, const QByteArray& sharedStringRecords = {},
                                 const QByteArray& extraGlobals = {})
{
    qsizetype globalsSize = bof(0x0005).size() + extraGlobals.size() + sharedStringRecords.size() + eof().size();
    for (const Sheet& s : sheets)
        globalsSize += boundSheet(0, s).size();
    QByteArray globals = bof(0x0005) + extraGlobals;
    QByteArray bodies;
    for (const Sheet& s : sheets) {
        globals += boundSheet(quint32(globalsSize + bodies.size()), s);
        bodies += bof(s.type == 2 ? 0x0020 : 0x0010) + s.cells + eof();
    }
    return globals + sharedStringRecords + eof() + bodies;
}

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;

// A compound file and where its parts lie, so tests can damage them on purpose.
struct Container {
    QByteArray bytes;
    int fatSectors = 0;
    int directorySector = 0;
    int firstStreamSector = 0; // the workbook's, or the mini stream's when it is small
    int streamSectors = 0;
    bool mini = false;

    static qsizetype sectorOffset(int sector) { return qsizetype(sector + 1) * 512; }
    qsizetype fatEntryOffset(int sector) const { return sectorOffset(0) + sector * 4; }
    qsizetype directoryEntryOffset(int entry) const { return sectorOffset(directorySector) + entry * 128; }
    void setFat(int sector, quint32 next) { set32(bytes, fatEntryOffset(sector), next); }
};

// A version-3 compound file (512-byte sectors) with the root and one stream named `name`. Streams
// under 4096 bytes go into the mini stream, as every writer does.
inline Container compoundFile(const QByteArray& stream, const QString& name = QStringLiteral("Workbook"))
{
    Container c;
    c.mini = stream.size() < 4096;
    const QByteArray payload = c.mini ? stream.leftJustified((stream.size() + 63) / 64 * 64, '\0') : stream;
    c.streamSectors = int((payload.size() + 511) / 512);
    const int others = 1 + (c.mini ? 1 : 0); // the directory, and the mini FAT
    c.fatSectors = 1;
    while (c.fatSectors * 128 < c.fatSectors + others + c.streamSectors)
        ++c.fatSectors;
    c.directorySector = c.fatSectors;
    const int miniFatSector = c.mini ? c.directorySector + 1 : -1;
    c.firstStreamSector = c.directorySector + others;
    const int sectors = c.firstStreamSector + c.streamSectors;

    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0');
    put16(header, 0x003E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header += QByteArray(6, '\0');
    put32(header, 0);
    put32(header, quint32(c.fatSectors));
    put32(header, quint32(c.directorySector));
    put32(header, 0);
    put32(header, 4096);
    put32(header, c.mini ? quint32(miniFatSector) : kEndOfChain);
    put32(header, c.mini ? 1 : 0);
    put32(header, kEndOfChain);
    put32(header, 0);
    for (int i = 0; i < 109; ++i)
        put32(header, i < c.fatSectors ? quint32(i) : kFree);

    QByteArray fat;
    for (int s = 0; s < c.fatSectors * 128; ++s) {
        quint32 next = kFree;
        if (s < c.fatSectors)
            next = kFatSector;
        else if (s == c.directorySector || s == miniFatSector)
            next = kEndOfChain;
        else if (s >= c.firstStreamSector && s < sectors)
            next = s + 1 == sectors ? kEndOfChain : quint32(s + 1);
        put32(fat, next);
    }

    auto entry = [](const QString& entryName, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar ch : entryName)
            put16(e, ch.unicode());
        e = e.leftJustified(64, '\0');
        put16(e, entryName.isEmpty() ? 0 : quint32(entryName.size() + 1) * 2);
        e.append(char(type)).append(char(1));
        put32(e, kFree);
        put32(e, kFree);
        put32(e, child);
        e += QByteArray(16 + 4 + 16, '\0');
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    QByteArray directory =
        entry(QStringLiteral("Root Entry"), 5, 1, c.mini ? quint32(c.firstStreamSector) : kEndOfChain,
              c.mini ? quint32(payload.size()) : 0) +
        entry(name, 2, kFree, c.mini ? 0 : quint32(c.firstStreamSector), quint32(stream.size())) +
        entry(QString(), 0, kFree, 0, 0) + entry(QString(), 0, kFree, 0, 0);

    QByteArray miniFat;
    if (c.mini) {
        const int miniSectors = int(payload.size() / 64);
        for (int s = 0; s < 128; ++s)
            put32(miniFat, s < miniSectors ? (s + 1 == miniSectors ? kEndOfChain : quint32(s + 1)) : kFree);
    }
    c.bytes = header + fat + directory + miniFat + payload.leftJustified(c.streamSectors * 512, '\0');
    return c;
}

} // namespace velor::testing::xls
