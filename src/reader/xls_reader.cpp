// The program's own reader of legacy .xls workbooks: the BIFF8 records of the Workbook stream of a
// compound file (compound_file.h). It reads only what an answer workbook needs, the cells of one
// worksheet, and trusts no offset, index, size or count in the file: each is checked against the
// bytes actually there before it is used.
#include "reader/xls_reader.h"

#include "reader/compound_file.h"
#include "reader/little_endian.h"

#include <QHash>
#include <QSet>
#include <cstring>
#include <utility>
#include <vector>

namespace velor::reader {

namespace {

SheetCells unreadable(const QString& detail)
{
    SheetCells result;
    result.status = SheetReadStatus::Unreadable;
    result.detail = detail;
    return result;
}

// ---- BIFF8 records ------------------------------------------------------------------------------

namespace record {
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSharedStrings = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRichLabel = 0x00D6;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
} // namespace record

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobalsSubstream = 0x0005;
constexpr quint16 kWorksheetSubstream = 0x0010;

struct Span {
    qint64 offset;
    qint64 size;
};

struct Record {
    quint16 type = 0;
    Span data{0, 0};
};

class RecordStream {
public:
    RecordStream(const QByteArray& stream, qint64 at) : m_stream(stream), m_at(at) {}

    // The next record; false at the end of the stream or when a record runs past it (failed()).
    bool next(Record* r)
    {
        if (m_at >= m_stream.size())
            return false;
        if (m_at + 4 > m_stream.size()) {
            m_failed = true;
            return false;
        }
        r->type = u16(m_stream.constData() + m_at);
        r->data = {m_at + 4, u16(m_stream.constData() + m_at + 2)};
        if (r->data.offset + r->data.size > m_stream.size()) {
            m_failed = true;
            return false;
        }
        m_at = r->data.offset + r->data.size;
        return true;
    }
    // The record's data followed by the data of the CONTINUE records after it.
    std::vector<Span> withContinues(const Record& first)
    {
        std::vector<Span> spans{first.data};
        Record r;
        qint64 before = m_at;
        while (next(&r) && r.type == record::kContinue) {
            spans.push_back(r.data);
            before = m_at;
        }
        m_at = before; // the record after the last CONTINUE is read again by the caller
        m_failed = false;
        return spans;
    }
    bool failed() const { return m_failed; }

private:
    const QByteArray& m_stream;
    qint64 m_at;
    bool m_failed = false;
};

// Reads across a record and its CONTINUE records. Where the characters of a string go on in the
// next record, that record starts with a fresh flags byte saying how wide they are.
class SpanReader {
public:
    SpanReader(const QByteArray& stream, std::vector<Span> spans) : m_stream(stream), m_spans(std::move(spans)) {}

    bool byte(quint8* out)
    {
        if (!advance())
            return false;
        *out = quint8(m_stream.at(m_spans[m_span].offset + m_at++));
        return true;
    }
    bool word(quint16* out)
    {
        quint8 lo = 0, hi = 0;
        if (!byte(&lo) || !byte(&hi))
            return false;
        *out = quint16(lo | hi << 8);
        return true;
    }
    bool dword(quint32* out)
    {
        quint16 lo = 0, hi = 0;
        if (!word(&lo) || !word(&hi))
            return false;
        *out = quint32(lo) | quint32(hi) << 16;
        return true;
    }
    bool skip(qint64 bytes)
    {
        while (bytes > 0) {
            if (!advance())
                return false;
            const qint64 step = std::min(bytes, m_spans[m_span].size - m_at);
            m_at += step;
            bytes -= step;
        }
        return true;
    }
    bool characters(int count, bool wide, QString* out)
    {
        out->reserve(count);
        for (int i = 0; i < count; ++i) {
            if (m_span < m_spans.size() && m_at >= m_spans[m_span].size) {
                // Characters going on in the next record: its first byte says how wide they are.
                ++m_span;
                m_at = 0;
                quint8 flags = 0;
                if (!byte(&flags))
                    return false;
                wide = flags & 0x01;
            }
            if (wide) {
                quint16 unit = 0;
                if (!word(&unit))
                    return false;
                out->append(QChar(unit));
            } else {
                quint8 unit = 0;
                if (!byte(&unit))
                    return false;
                out->append(QChar(unit)); // compressed UTF-16: the high byte is zero
            }
        }
        return true;
    }

private:
    // Moves past exhausted spans; false when none is left.
    bool advance()
    {
        while (m_span < m_spans.size() && m_at >= m_spans[m_span].size) {
            ++m_span;
            m_at = 0;
        }
        return m_span < m_spans.size();
    }

    const QByteArray& m_stream;
    std::vector<Span> m_spans;
    size_t m_span = 0;
    qint64 m_at = 0;
};

// An XLUnicodeString: a 16-bit character count, a flags byte, the characters.
bool unicodeString(SpanReader& reader, QString* out)
{
    quint16 count = 0;
    quint8 flags = 0;
    return reader.word(&count) && reader.byte(&flags) && reader.characters(count, flags & 0x01, out);
}

// One entry of the shared-string table, with its formatting runs and phonetic data skipped.
bool sharedString(SpanReader& reader, QString* out)
{
    quint16 count = 0;
    quint8 flags = 0;
    quint16 runs = 0;
    quint32 extended = 0;
    if (!reader.word(&count) || !reader.byte(&flags))
        return false;
    if ((flags & 0x08) && !reader.word(&runs))
        return false;
    if ((flags & 0x04) && !reader.dword(&extended))
        return false;
    return reader.characters(count, flags & 0x01, out) && reader.skip(qint64(runs) * 4) && reader.skip(extended);
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// An RK value: a 30-bit integer or the top 30 bits of a double, possibly hundredfold.
double rkValue(quint32 rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#ERROR");
    }
}

using CellKey = quint64;
CellKey keyOf(quint32 row, quint32 column) // 0-based, as stored
{
    return CellKey(row) << 32 | column;
}

struct SheetEntry {
    QString name;
    quint32 position;
};

class WorkbookReader {
public:
    WorkbookReader(const QByteArray& stream, const QHash<CellKey, QString>& wanted) : m_stream(stream), m_wanted(wanted)
    {}

    SheetCells read(const QString& sheetName)
    {
        if (!readGlobals())
            return unreadable(m_error);
        if (m_sheets.isEmpty())
            return unreadable(QStringLiteral("the workbook lists no worksheets"));
        const SheetEntry* sheet = nullptr;
        for (const SheetEntry& s : m_sheets) {
            if (s.name.compare(sheetName, Qt::CaseInsensitive) == 0) {
                sheet = &s;
                break;
            }
        }
        if (!sheet) {
            SheetCells result;
            result.status = SheetReadStatus::NoSuchSheet;
            result.detail = QStringLiteral("no worksheet named \"%1\"").arg(sheetName);
            return result;
        }
        if (!readSheet(sheet->position) || !resolveSharedStrings())
            return unreadable(m_error);
        SheetCells result;
        result.status = SheetReadStatus::Read;
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            result.cells.insert(m_wanted.value(it.key()), it.value());
        return result;
    }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    const char* at(const Record& r) const { return m_stream.constData() + r.data.offset; }

    bool expectBof(RecordStream& records, quint16 substream, const QString& what)
    {
        Record r;
        if (!records.next(&r) || r.type != record::kBof || r.data.size < 4)
            return fail(QStringLiteral("%1 does not start with a BOF record").arg(what));
        if (u16(at(r)) != kBiff8)
            return fail(QStringLiteral("%1 is not in the BIFF8 format (version %2)").arg(what).arg(u16(at(r)), 0, 16));
        if (u16(at(r) + 2) != substream)
            return fail(QStringLiteral("%1 is of substream type %2").arg(what).arg(u16(at(r) + 2), 0, 16));
        return true;
    }

    // The workbook globals: the worksheets' names and positions, and where the shared strings are.
    bool readGlobals()
    {
        RecordStream records(m_stream, 0);
        if (!expectBof(records, kGlobalsSubstream, QStringLiteral("the workbook")))
            return false;
        Record r;
        while (records.next(&r)) {
            switch (r.type) {
            case record::kEof:
                return true;
            case record::kFilePass:
                return fail(QStringLiteral("the workbook is encrypted"));
            case record::kBoundSheet: {
                // Position, visibility, sheet type (0: worksheet), then a short string.
                if (r.data.size < 8)
                    return fail(QStringLiteral("a sheet record is too short"));
                const char* d = at(r);
                const int count = uchar(d[6]);
                const bool wide = uchar(d[7]) & 0x01;
                if (8 + qint64(count) * (wide ? 2 : 1) > r.data.size)
                    return fail(QStringLiteral("a sheet name runs past its record"));
                if (uchar(d[5]) != 0)
                    break; // a chart or macro sheet
                QString name;
                for (int i = 0; i < count; ++i)
                    name += wide ? QChar(u16(d + 8 + 2 * i)) : QChar(uchar(d[8 + i]));
                m_sheets.append({name, u32(d)});
                break;
            }
            case record::kSharedStrings:
                if (m_sharedStrings.empty())
                    m_sharedStrings = records.withContinues(r);
                break;
            default:
                break;
            }
        }
        return fail(QStringLiteral("the workbook globals are cut short"));
    }

    // The worksheet's cell records up to its EOF; only wanted cells are kept. Shared strings are
    // looked up afterwards, once it is known which are needed.
    bool readSheet(quint32 position)
    {
        if (qint64(position) >= m_stream.size())
            return fail(QStringLiteral("the worksheet lies beyond the workbook stream"));
        RecordStream records(m_stream, position);
        if (!expectBof(records, kWorksheetSubstream, QStringLiteral("the worksheet")))
            return false;
        int nested = 0; // charts embedded in the sheet carry their own BOF..EOF
        CellKey pendingFormula = 0;
        bool formulaPending = false;
        Record r;
        while (records.next(&r)) {
            const char* d = at(r);
            const qint64 size = r.data.size;
            if (r.type == record::kBof) {
                ++nested;
                continue;
            }
            if (r.type == record::kEof) {
                if (nested-- == 0)
                    return true;
                continue;
            }
            if (nested > 0)
                continue;
            // Every cell record starts with its row and column.
            const bool isCell = r.type == record::kNumber || r.type == record::kRk || r.type == record::kMulRk ||
                                r.type == record::kLabelSst || r.type == record::kLabel ||
                                r.type == record::kRichLabel || r.type == record::kBoolErr ||
                                r.type == record::kFormula;
            if (isCell && size < 6)
                return fail(QStringLiteral("a cell record of type %1 is too short").arg(r.type, 0, 16));
            const CellKey key = isCell ? keyOf(u16(d), u16(d + 2)) : 0;
            if (isCell)
                formulaPending = false;
            switch (r.type) {
            case record::kNumber:
                if (size < 14)
                    return fail(QStringLiteral("a number record is too short"));
                keep(key, numberText(f64(d + 6)));
                break;
            case record::kRk:
                if (size < 10)
                    return fail(QStringLiteral("an RK record is too short"));
                keep(key, numberText(rkValue(u32(d + 6))));
                break;
            case record::kMulRk: {
                // Row, first column, six bytes per cell, last column.
                if (size < 12 || (size - 6) % 6 != 0)
                    return fail(QStringLiteral("a MULRK record has a bad size"));
                const quint32 row = u16(d);
                const quint32 first = u16(d + 2);
                for (qint64 i = 0; i < (size - 6) / 6; ++i)
                    keep(keyOf(row, first + quint32(i)), numberText(rkValue(u32(d + 4 + 6 * i + 2))));
                break;
            }
            case record::kLabelSst:
                if (size < 10)
                    return fail(QStringLiteral("a shared-string cell record is too short"));
                if (m_wanted.contains(key)) {
                    const quint32 index = u32(d + 6);
                    m_sharedCells.insert(key, index);
                    m_cells.remove(key);
                    m_lastSharedIndex = std::max(m_lastSharedIndex, qint64(index));
                }
                break;
            case record::kLabel:
            case record::kRichLabel: {
                if (!m_wanted.contains(key))
                    break;
                SpanReader reader(m_stream, {{r.data.offset + 6, size - 6}});
                QString text;
                if (!unicodeString(reader, &text))
                    return fail(QStringLiteral("a text cell runs past its record"));
                keep(key, text);
                break;
            }
            case record::kBoolErr:
                if (size < 8)
                    return fail(QStringLiteral("a boolean record is too short"));
                keep(key, uchar(d[7]) ? errorText(uchar(d[6]))
                                      : (uchar(d[6]) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
                break;
            case record::kFormula:
                if (size < 20)
                    return fail(QStringLiteral("a formula record is too short"));
                if (u16(d + 12) != 0xFFFF) {
                    keep(key, numberText(f64(d + 6)));
                } else {
                    // Not a number: the first byte says what the cached value is.
                    switch (uchar(d[6])) {
                    case 0: // text, in the STRING record that follows
                        pendingFormula = key;
                        formulaPending = m_wanted.contains(key);
                        break;
                    case 1:
                        keep(key, uchar(d[8]) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                        break;
                    case 2:
                        keep(key, errorText(uchar(d[8])));
                        break;
                    default:
                        keep(key, QString());
                        break;
                    }
                }
                break;
            case record::kString:
                if (formulaPending) {
                    SpanReader reader(m_stream, records.withContinues(r));
                    QString text;
                    if (!unicodeString(reader, &text))
                        return fail(QStringLiteral("a formula's text runs past its records"));
                    keep(pendingFormula, text);
                    formulaPending = false;
                }
                break;
            default:
                break;
            }
        }
        return fail(QStringLiteral("the worksheet is cut short"));
    }

    void keep(CellKey key, const QString& text)
    {
        if (!m_wanted.contains(key))
            return;
        m_sharedCells.remove(key);
        m_cells.insert(key, text);
    }

    // Reads the shared-string table up to the last index a wanted cell uses. Its declared counts
    // are not trusted: the strings are read from the records until the index is reached.
    bool resolveSharedStrings()
    {
        if (m_sharedCells.isEmpty())
            return true;
        if (m_sharedStrings.empty())
            return fail(QStringLiteral("text cells but no shared strings"));
        std::vector<Span> spans = m_sharedStrings;
        if (spans.front().size < 8)
            return fail(QStringLiteral("the shared strings record is too short"));
        spans.front().offset += 8; // the total and unique counts
        spans.front().size -= 8;
        QSet<quint32> needed;
        for (quint32 index : std::as_const(m_sharedCells))
            needed.insert(index);
        QHash<quint32, QString> texts;
        SpanReader reader(m_stream, spans);
        for (qint64 index = 0; index <= m_lastSharedIndex; ++index) {
            QString text;
            if (!sharedString(reader, &text))
                return fail(QStringLiteral("shared string %1 is missing").arg(index));
            if (needed.contains(quint32(index)))
                texts.insert(quint32(index), text);
        }
        for (auto it = m_sharedCells.cbegin(); it != m_sharedCells.cend(); ++it)
            m_cells.insert(it.key(), texts.value(it.value()));
        return true;
    }

    const QByteArray& m_stream;
    const QHash<CellKey, QString>& m_wanted;
    QList<SheetEntry> m_sheets;
    std::vector<Span> m_sharedStrings;
    QHash<CellKey, QString> m_cells;
    QHash<CellKey, quint32> m_sharedCells; // wanted cells holding a shared-string index
    qint64 m_lastSharedIndex = -1;
    QString m_error;
};

} // namespace

SheetCells readXlsCells(const QByteArray& file, const QString& sheet, const QStringList& wanted)
{
    QHash<CellKey, QString> cells;
    for (const QString& reference : wanted) {
        int row = 0;
        int column = 0;
        if (parseCellReference(reference, &row, &column))
            cells.insert(keyOf(quint32(row - 1), quint32(column - 1)), cellReference(row, column));
    }

    CompoundFile container(file);
    if (!container.open())
        return unreadable(container.error());
    QByteArray stream;
    switch (container.readRootStream(u"Workbook", &stream)) {
    case CompoundFile::Stream::Read:
        break;
    case CompoundFile::Stream::Failed:
        return unreadable(container.error());
    case CompoundFile::Stream::Missing: {
        QByteArray older;
        if (container.readRootStream(u"Book", &older) == CompoundFile::Stream::Read)
            return unreadable(QStringLiteral("a workbook in a format older than BIFF8"));
        return unreadable(container.error().isEmpty() ? QStringLiteral("no Workbook stream") : container.error());
    }
    }
    return WorkbookReader(stream, cells).read(sheet);
}

} // namespace velor::reader
