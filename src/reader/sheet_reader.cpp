/*
 * Fetches the text of chosen cells from one sheet of an Excel workbook, within the caps of a
 * SheetReadLimits. readSheetCells turns the wanted references into numeric keys, looks at the
 * file's first bytes and hands over to readXlsx or readXls. The .xlsx path follows the package's
 * own links: root relationships to the workbook part, sheet name to relationship id, id to
 * worksheet part, and last the shared strings that the found cells point to. Package supplies the
 * parts through ZipArchive, and XmlPass parses them under the element and attribute caps. Failures
 * come back as a SheetCells status with a detail.
 */
#include "reader/sheet_reader.h"

#include "capture/capture_settings.h"
#include "reader/xls_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <zip.h>

namespace velor::reader {

SheetReadLimits SheetReadLimits::defaults()
{
    // The values go to the fields of SheetReadLimits by position, so their order here must follow
    // the struct; two limits swapped by mistake can still compile.
    return {capture::settings::kMaxWorkbookBytes,
            capture::settings::kMaxWorkbookPartBytes,
            capture::settings::kMaxWorkbookPartElements,
            capture::settings::kMaxWorkbookEntries,
            capture::settings::kMaxWorkbookElementAttributes,
            capture::settings::kMaxWorkbookElementAttributeBytes,
            capture::settings::kMaxWorkbookPartAttributeBytes};
}

// Splits a reference such as "AB12" into row 12 and column 28, both counted from 1. Lower case
// letters are accepted, while "$C$2", "C", "12" and "C0" are refused. The outputs are written only
// on success, so the caller's values survive a refusal.
bool parseCellReference(QStringView reference, int* row, int* column)
{
    // Spreadsheets end at column XFD (16384) and row 1048576.
    qsizetype i = 0;
    int c = 0;
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        // The letters are digits from A = 1 to Z = 26 with no zero: "AB" gives 1, then 1 * 26 + 2
        // = 28. Testing the cap after each letter keeps c from overflowing on a long run of
        // letters.
        c = c * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    // Both halves must be there: i is 0 when no letter leads, and equals the size when nothing
    // follows the letters.
    if (i == 0 || i == reference.size())
        return false;
    qint64 r = 0;
    for (; i < reference.size(); ++i) {
        const char16_t ch = reference[i].unicode();
        if (ch < u'0' || ch > u'9')
            return false;
        r = r * 10 + (ch - u'0');
        // The cap inside the loop bounds r however many digits follow.
        if (r > 1048576)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r);
    *column = c;
    return true;
}

// The inverse of parseCellReference, in upper case and without leading zeros, so "c02" parsed and
// written again becomes "C2".
QString cellReference(int row, int column)
{
    QString letters;
    // Taking 1 off before dividing allows for the missing zero digit: 28 gives 27 % 26 = 1, a B,
    // then 27 / 26 = 1, an A, so "AB". 26 gives Z and ends.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

namespace {

using CellKey = quint64;
// The column takes the low 16 bits, and the largest one parseCellReference accepts, 16384, fits
// there without touching the row. C2 becomes 2 * 65536 + 3 = 131075.
CellKey keyOf(int row, int column)
{
    return (CellKey(row) << 16) | CellKey(column);
}

// The cells asked for, keyed for quick lookup while a worksheet streams by. lastRow is the highest
// wanted row, after which readWorksheet may stop; it stays 0 when no reference was usable, and
// then the first row already ends the reading.
struct WantedCells {
    QHash<CellKey, QString> references; // key -> "C2"
    int lastRow = 0;
};

SheetCells unreadable(const QString& detail)
{
    SheetCells result;
    result.status = SheetReadStatus::Unreadable;
    result.detail = detail;
    return result;
}

// ---- .xlsx: a zip package of XML parts ---------------------------------------------------------

// Counts the attributes of every tag in one linear pass over the raw XML, before the XML reader
// sees them; empty when they are within the limits, otherwise why not.
QString attributeProblem(const QByteArray& xml, const SheetReadLimits& limits)
{
    // Each '=' outside quotes counts as one attribute, and only the bytes inside quotes count as
    // attribute bytes. A tag with r="C2" and t="s" therefore has 2 attributes and 3 bytes.
    const char* p = xml.constData();
    const qsizetype n = xml.size();
    qint64 partBytes = 0;
    // Gives the position just after the end mark, or n when the mark never comes. An unclosed
    // comment or CDATA section thus ends the scan and is left for the XML reader to judge.
    auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype at = xml.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(qstrlen(end));
    };
    for (qsizetype i = 0; i < n;) {
        if (p[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA sections are skipped whole, because a '<', '=' or quote in them is
        // plain text and would be miscounted as part of a tag.
        if (xml.mid(i, 4) == "<!--") {
            i = skipPast(i + 4, "-->");
            continue;
        }
        if (xml.mid(i, 9) == "<![CDATA[") {
            i = skipPast(i + 9, "]]>");
            continue;
        }
        // A tag, up to its closing '>' outside quotes.
        int attributes = 0;
        qint64 bytes = 0;
        char quote = 0;
        for (++i; i < n; ++i) {
            const char c = p[i];
            // Only the quote character that opened a value closes it, so a '>' or '=' inside
            // neither ends the tag nor counts as an attribute.
            if (quote) {
                if (c == quote)
                    quote = 0;
                else
                    ++bytes;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>') {
                ++i;
                break;
            }
            // Tested at each character and not after the tag, so an overlong tag is refused as
            // soon as it passes a limit.
            if (attributes > limits.maxElementAttributes)
                return QStringLiteral("more than %1 attributes on one element").arg(limits.maxElementAttributes);
            if (bytes > limits.maxElementAttributeBytes)
                return QStringLiteral("more than %1 attribute bytes on one element")
                    .arg(limits.maxElementAttributeBytes);
        }
        // The total over the part catches many elements that each stay just under the limit for
        // one element.
        partBytes += bytes;
        if (partBytes > limits.maxPartAttributeBytes)
            return QStringLiteral("more than %1 attribute bytes in a workbook part").arg(limits.maxPartAttributeBytes);
    }
    return QString();
}

// One pass over a part's XML that refuses what an honest workbook never has: a DTD (entity tricks),
// more elements than the limit, and elements with more attributes than the limits allow.
class XmlPass {
public:
    // The initialiser of m_xml reads m_error, and members are built in the order they are
    // declared, so m_error must stay declared before it. For a refused part the reader gets empty
    // data and the first next() returns false.
    XmlPass(const QByteArray& data, const SheetReadLimits& limits)
        : m_error(attributeProblem(data, limits)), m_xml(m_error.isEmpty() ? data : QByteArray()),
          m_limit(limits.maxPartElements)
    {}

    // The next token; false at the end of the document or on any error (see failed()).
    bool next()
    {
        // Errors stick: once m_error is set, here or by elementText(), later calls return false. A
        // normal end returns false too, so callers loop until false and then ask failed().
        if (!m_error.isEmpty() || m_xml.atEnd())
            return false;
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            m_error = m_xml.errorString();
            return false;
        }
        // The declaration comes before the root element, so the part is dropped before an entity
        // it defines could be expanded in a cell's text.
        if (token == QXmlStreamReader::DTD) {
            m_error = QStringLiteral("document type declaration in a workbook part");
            return false;
        }
        if (token == QXmlStreamReader::StartElement && ++m_elements > m_limit) {
            m_error = QStringLiteral("more than %1 elements in a workbook part").arg(m_limit);
            return false;
        }
        return token != QXmlStreamReader::EndDocument;
    }
    // The text of the current simple element (one without child elements).
    QString elementText()
    {
        // Reads through the matching end tag, so callers never get that tag from next(). A child
        // element is an error, which ends the caller's loop at its next call.
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            m_error = m_xml.errorString();
        return text;
    }
    // Names are compared without their namespace prefix, so "x:row" and "row" both match.
    bool isStart(QStringView name) const { return m_xml.isStartElement() && m_xml.name() == name; }
    bool isEnd(QStringView name) const { return m_xml.isEndElement() && m_xml.name() == name; }
    QString attribute(QStringView name) const { return m_xml.attributes().value(name.toString()).toString(); }
    // The value of an attribute by its local name in any namespace other than none (r:id).
    QString namespacedAttribute(QStringView localName) const
    {
        // The prefix is the writer's choice and need not be "r", so the test asks for the local
        // name in some namespace. This also passes over a plain "id" attribute.
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            if (a.name() == localName && !a.namespaceUri().isEmpty())
                return a.value().toString();
        }
        return QString();
    }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    QString m_error; // set first: a part refused by the attribute count is never parsed
    QXmlStreamReader m_xml;
    qint64 m_limit;
    qint64 m_elements = 0;
};

struct Relationship {
    QString target; // part name inside the package
    QString type;
};

// A part name from a relationship target, relative to the folder of the part that holds it.
QString resolveTarget(const QString& baseFolder, const QString& target)
{
    // With base folder "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", while
    // "/xl/styles.xml" starts at the package root and gives "xl/styles.xml". Decoding comes first,
    // so that an escaped "..%2F" is cleaned and tested like a plain one.
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QString path =
        decoded.startsWith(u'/') ? decoded.mid(1) : (baseFolder.isEmpty() ? decoded : baseFolder + u'/' + decoded);
    path = QDir::cleanPath(path);
    // A path that still climbs after cleaning points outside the package. The empty name returned
    // for it is one that readPart reports as Missing.
    if (path.startsWith(QStringLiteral("../")) || path == u".." || path.startsWith(u'/'))
        return QString();
    return path;
}

// "xl/workbook.xml" gives "xl"; a part at the package root gives an empty string.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relationsOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part name stands for the
    // package itself and gives "_rels/.rels", which is how readXlsx asks for the root
    // relationships.
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// The zip container of an .xlsx, read with libzip (the program's one zip library, which the Word
// document writes with too). The caps on entries and part sizes hold whatever the archive declares.
class ZipArchive {
public:
    ZipArchive(const QString& path, const SheetReadLimits& limits) : m_path(path), m_limits(limits) {}
    ~ZipArchive()
    {
        // Discarding closes the archive without writing to it. This also covers an open() that
        // fails on the entry count, when m_zip is already set.
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool open(QString* error)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            *error = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            return false;
        }
        const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
        if (entries > m_limits.maxEntries) {
            *error = QStringLiteral("more than %1 entries in the archive").arg(m_limits.maxEntries);
            return false;
        }
        for (zip_int64_t i = 0; i < entries; ++i) {
            // Names are folded to lower case, as readPart folds the one it looks for, so letter
            // case does not matter. If two entries fold to the same name, the later one replaces
            // the earlier.
            if (const char* name = zip_get_name(m_zip, zip_uint64_t(i), 0))
                m_entries.insert(QString::fromUtf8(name).toLower(), zip_uint64_t(i));
        }
        return true;
    }

    // Missing leaves the error text untouched while Failed fills it, and readXlsx relies on that
    // difference to choose its message.
    enum class Part { Read, Missing, Failed };

    Part readPart(const QString& name, QByteArray* data, QString* error)
    {
        const auto found = m_entries.constFind(name.toLower());
        if (name.isEmpty() || found == m_entries.constEnd())
            return Part::Missing;
        auto failed = [&](const QString& why) {
            *error = name + QStringLiteral(": ") + why;
            return Part::Failed;
        };
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, *found, 0, &stat) != 0)
            return failed(QString::fromUtf8(zip_strerror(m_zip)));
        // The valid mask is tested first because libzip flags there which fields it has filled in.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return failed(QStringLiteral("encrypted"));
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
            stat.comp_method != ZIP_CM_DEFLATE)
            return failed(QStringLiteral("compression method %1").arg(stat.comp_method));
        // An early refusal on the declared size, before anything is inflated; the loop below holds
        // the real bytes to the same cap.
        if (stat.size > quint64(m_limits.maxPartBytes))
            return failed(QStringLiteral("larger than %1 bytes").arg(m_limits.maxPartBytes));
        zip_file_t* file = zip_fopen_index(m_zip, *found, 0);
        if (!file)
            return failed(QString::fromUtf8(zip_strerror(m_zip)));
        data->clear();
        char buffer[64 * 1024];
        zip_int64_t got = 0;
        // Read one byte past the cap, so a part that inflates beyond it is caught whatever it declared.
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // Tested before appending, so data never grows past maxPartBytes.
            if (data->size() + got > m_limits.maxPartBytes) {
                zip_fclose(file);
                return failed(QStringLiteral("inflates beyond %1 bytes").arg(m_limits.maxPartBytes));
            }
            data->append(buffer, qsizetype(got));
        }
        // The message belongs to the open file handle, so it has to be copied before zip_fclose.
        const QString why = got < 0 ? QString::fromUtf8(zip_file_strerror(file)) : QString();
        zip_fclose(file);
        if (got < 0)
            return failed(why);
        // The declared size may lie; what came out of the inflater is what counts.
        if (quint64(data->size()) != stat.size)
            return failed(QStringLiteral("size differs from the directory"));
        return Part::Read;
    }

private:
    QString m_path;
    SheetReadLimits m_limits;
    zip_t* m_zip = nullptr;
    QHash<QString, zip_uint64_t> m_entries;
};

// Adds the links between parts to the zip container: read() fetches a part by name, and
// relationships() tells which names a part points to.
class Package {
public:
    Package(const QString& path, const SheetReadLimits& limits) : m_zip(path, limits), m_limits(limits) {}

    bool open(QString* error) { return m_zip.open(error); }

    using Part = ZipArchive::Part;

    Part read(const QString& name, QByteArray* data, QString* error) { return m_zip.readPart(name, data, error); }

    // The relationships of a part; an absent relations part gives none.
    bool relationships(const QString& part, QHash<QString, Relationship>* out, QString* error)
    {
        QByteArray data;
        const Part status = read(relationsOf(part), &data, error);
        if (status == Part::Missing)
            return true;
        if (status == Part::Failed)
            return false;
        XmlPass xml(data, m_limits);
        while (xml.next()) {
            // External targets lie outside the package and cannot be read as parts. If an Id
            // occurs twice, the later entry wins.
            if (xml.isStart(u"Relationship") && xml.attribute(u"TargetMode") != u"External") {
                out->insert(xml.attribute(u"Id"),
                            {resolveTarget(folderOf(part), xml.attribute(u"Target")), xml.attribute(u"Type")});
            }
        }
        if (xml.failed())
            *error = relationsOf(part) + QStringLiteral(": ") + xml.error();
        return !xml.failed();
    }

private:
    ZipArchive m_zip;
    SheetReadLimits m_limits;
};

QString relationshipOfType(const QHash<QString, Relationship>& relationships, QStringView typeSuffix)
{
    for (const Relationship& r : relationships) {
        // Only the end of the type URI is compared, since the same type can be written under
        // different namespace URIs. An empty result lets readXlsx fall back to the usual part
        // name.
        if (r.type.endsWith(typeSuffix))
            return r.target;
    }
    return QString();
}

// A cell as stored: its raw t attribute and its text, not yet interpreted. For type "s" the value
// is only an index, which readXlsx later looks up in the shared strings.
struct RawCell {
    QString type;
    QString value;
};

// Reads the wanted cells of a worksheet part. Rows come in ascending order, so reading stops after
// the last wanted row. Cells without a reference follow the previous cell of their row.
bool readWorksheet(const QByteArray& data, const WantedCells& wanted, const SheetReadLimits& limits,
                   QHash<CellKey, RawCell>* cells, QString* error)
{
    XmlPass xml(data, limits);
    int row = 0;
    int column = 0;
    bool inCell = false;
    bool cellWanted = false;
    bool inInline = false;
    int phoneticDepth = 0;
    RawCell cell;
    CellKey key = 0;
    while (xml.next()) {
        if (xml.isStart(u"row")) {
            const QString r = xml.attribute(u"r");
            bool ok = true;
            // A row without a number follows the one before it, so an unnumbered first row is row
            // 1.
            const int number = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || number < 1 || number > 1048576) {
                *error = QStringLiteral("bad row number \"%1\"").arg(r);
                return false;
            }
            row = number;
            column = 0;
            // Stopping here is no failure: failed() stays false, and the cells gathered so far are
            // the result.
            if (row > wanted.lastRow)
                break;
        } else if (xml.isStart(u"c")) {
            const QString r = xml.attribute(u"r");
            // column is 0 at the start of each row, so a first cell without a reference lands in
            // column A, and one that follows C2 lands in D2.
            if (r.isEmpty()) {
                ++column;
            } else if (!parseCellReference(r, &row, &column)) {
                *error = QStringLiteral("bad cell reference \"%1\"").arg(r);
                return false;
            }
            // A cell's own reference replaces the row number taken from the row element, so the
            // limit is tested again.
            if (row > wanted.lastRow)
                break;
            inCell = true;
            key = keyOf(row, column);
            cellWanted = wanted.references.contains(key);
            cell = {xml.attribute(u"t"), QString()};
        } else if (xml.isEnd(u"c")) {
            // Stored at the end tag, when the value is whole. A wanted cell without a value is
            // stored with empty text, while one absent from the sheet gets no entry.
            if (cellWanted)
                cells->insert(key, cell);
            inCell = cellWanted = inInline = false;
        } else if (inCell && cellWanted) {
            // The text comes from v or, for an inline string, from the t elements inside is, whose
            // runs are joined.
            if (xml.isStart(u"v") && !inInline) {
                cell.value = xml.elementText();
            } else if (xml.isStart(u"is")) {
                inInline = true;
            } else if (xml.isEnd(u"is")) {
                inInline = false;
            } else if (inInline && xml.isStart(u"rPh")) {
                // rPh holds a phonetic reading of the text; without the depth count its t elements
                // would be added to the cell's value.
                ++phoneticDepth;
            } else if (inInline && xml.isEnd(u"rPh")) {
                --phoneticDepth;
            } else if (inInline && phoneticDepth == 0 && xml.isStart(u"t")) {
                cell.value += xml.elementText();
            }
        }
    }
    if (xml.failed()) {
        *error = QStringLiteral("worksheet: ") + xml.error();
        return false;
    }
    return true;
}

// The texts of the shared strings whose indexes are asked for.
bool readSharedStrings(const QByteArray& data, const QSet<qint64>& indexes, const SheetReadLimits& limits,
                       QHash<qint64, QString>* out, QString* error)
{
    // The highest wanted index tells where to stop: for indexes 3 and 7 the loop ends at the ninth
    // item, whose index is 8.
    qint64 last = -1;
    for (qint64 i : indexes)
        last = std::max(last, i);
    XmlPass xml(data, limits);
    qint64 index = -1;
    int phoneticDepth = 0;
    bool inItem = false;
    QString text;
    while (xml.next()) {
        if (xml.isStart(u"si")) {
            ++index;
            if (index > last)
                break;
            inItem = true;
            // Rich text splits an item into several t elements, so text grows over the whole item
            // and must start empty for each one.
            text.clear();
        } else if (xml.isEnd(u"si")) {
            if (indexes.contains(index))
                out->insert(index, text);
            inItem = false;
        } else if (inItem && xml.isStart(u"rPh")) {
            ++phoneticDepth;
        } else if (inItem && xml.isEnd(u"rPh")) {
            --phoneticDepth;
        } else if (inItem && phoneticDepth == 0 && xml.isStart(u"t")) {
            text += xml.elementText();
        }
    }
    if (xml.failed()) {
        *error = QStringLiteral("shared strings: ") + xml.error();
        return false;
    }
    // The list may end before the highest wanted index. Without this check a dangling index would
    // later turn into an empty text.
    for (qint64 i : indexes) {
        if (!out->contains(i)) {
            *error = QStringLiteral("shared string %1 is missing").arg(i);
            return false;
        }
    }
    return true;
}

SheetCells readXlsx(const QString& path, const QString& sheetName, const WantedCells& wanted,
                    const SheetReadLimits& limits)
{
    QString error;
    Package package(path, limits);
    if (!package.open(&error))
        return unreadable(error);

    QHash<QString, Relationship> rootRelations;
    if (!package.relationships(QString(), &rootRelations, &error))
        return unreadable(error);
    QString workbookPart = relationshipOfType(rootRelations, u"/officeDocument");
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");

    QByteArray data;
    // error is still empty when the part is merely missing, and only then is the plain message
    // used.
    if (package.read(workbookPart, &data, &error) != Package::Part::Read)
        return unreadable(error.isEmpty() ? QStringLiteral("no workbook part") : error);
    QString sheetRelation;
    int sheets = 0;
    {
        XmlPass xml(data, limits);
        while (xml.next()) {
            if (xml.isStart(u"sheet")) {
                ++sheets;
                // The first sheet whose name matches in any letter case is taken. The loop still
                // runs to the end, so an error later in the part is noticed.
                if (sheetRelation.isEmpty() && xml.attribute(u"name").compare(sheetName, Qt::CaseInsensitive) == 0)
                    sheetRelation = xml.namespacedAttribute(u"id");
            }
        }
        if (xml.failed())
            return unreadable(QStringLiteral("workbook: ") + xml.error());
    }
    // A part that lists no sheets at all counts as unreadable; NoSuchSheet is kept for a workbook
    // that has sheets, but not this one.
    if (sheets == 0)
        return unreadable(QStringLiteral("the workbook lists no worksheets"));
    if (sheetRelation.isEmpty()) {
        SheetCells result;
        result.status = SheetReadStatus::NoSuchSheet;
        result.detail = QStringLiteral("no worksheet named \"%1\"").arg(sheetName);
        return result;
    }

    QHash<QString, Relationship> workbookRelations;
    if (!package.relationships(workbookPart, &workbookRelations, &error))
        return unreadable(error);
    // An id without a relationship gives an empty target, which readPart reports as Missing.
    const QString sheetPart = workbookRelations.value(sheetRelation).target;
    if (package.read(sheetPart, &data, &error) != Package::Part::Read)
        return unreadable(error.isEmpty() ? QStringLiteral("the worksheet part is missing") : error);
    QHash<CellKey, RawCell> raw;
    if (!readWorksheet(data, wanted, limits, &raw, &error))
        return unreadable(error);

    // The indexes are gathered first, so the shared strings are streamed once, and a workbook
    // whose wanted cells use none can do without that part. An empty, negative or non-numeric
    // index makes the workbook unreadable.
    QSet<qint64> sharedIndexes;
    for (const RawCell& c : raw) {
        if (c.type == u"s") {
            bool ok = false;
            const qint64 index = c.value.trimmed().toLongLong(&ok);
            if (!ok || index < 0)
                return unreadable(QStringLiteral("bad shared string index \"%1\"").arg(c.value));
            sharedIndexes.insert(index);
        }
    }
    QHash<qint64, QString> shared;
    if (!sharedIndexes.isEmpty()) {
        QString sharedPart = relationshipOfType(workbookRelations, u"/sharedStrings");
        // Without a relationship the usual name beside the workbook part is tried, such as
        // "xl/sharedStrings.xml".
        if (sharedPart.isEmpty())
            sharedPart = resolveTarget(folderOf(workbookPart), QStringLiteral("sharedStrings.xml"));
        if (package.read(sharedPart, &data, &error) != Package::Part::Read)
            return unreadable(error.isEmpty() ? QStringLiteral("the shared strings are missing") : error);
        if (!readSharedStrings(data, sharedIndexes, limits, &shared, &error))
            return unreadable(error);
    }

    SheetCells result;
    result.status = SheetReadStatus::Read;
    // The type decides the text: "s" with value 5 becomes shared string 5, and "b" with value 1
    // becomes TRUE. The lookup cannot miss, since readSharedStrings has checked every index.
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const RawCell& c = it.value();
        QString text;
        if (c.type == u"s")
            text = shared.value(c.value.trimmed().toLongLong());
        else if (c.type == u"b")
            text = c.value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        else if (c.type == u"str" || c.type == u"inlineStr" || c.type == u"e" || c.type == u"d")
            text = c.value;
        else
            text = c.value.trimmed(); // a number as written
        // Keyed by the normalised reference from WantedCells and not by the sheet's own spelling,
        // so a cell written as "c2" is returned as "C2".
        result.cells.insert(wanted.references.value(it.key()), text);
    }
    return result;
}

// ---- .xls: the legacy binary format, read by the program's own bounds-checked reader --------------

SheetCells readXls(const QString& path, const QString& sheetName, const WantedCells& wanted,
                   const SheetReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    // The whole file is read at once, as large as it is now: a buffer of the largest size allowed
    // would cost tens of MiB for every workbook. A file that grows meanwhile is refused.
    const qint64 size = file.size();
    // Tested again on the open file, because the size that readSheetCells saw may have changed
    // since.
    if (size > limits.maxFileBytes)
        return unreadable(QStringLiteral("larger than %1 bytes").arg(limits.maxFileBytes));
    const QByteArray bytes = file.read(size);
    // Fewer bytes than size mean that the file shrank, and one byte more means that it grew.
    if (bytes.size() != size || !file.read(1).isEmpty())
        return unreadable(QStringLiteral("the file changed while it was read"));
    return readXlsCells(bytes, sheetName, wanted.references.values());
}

} // namespace

SheetCells readSheetCells(const QString& path, const QString& sheet, const QStringList& wanted,
                          const SheetReadLimits& limits)
{
    WantedCells cells;
    for (const QString& reference : wanted) {
        int row = 0;
        int column = 0;
        // A reference that does not parse is dropped without an error and has no entry in the
        // result.
        if (!parseCellReference(reference, &row, &column))
            continue;
        // Spellings such as "c2" and "C02" share one key, so duplicates collapse, and callers find
        // the cell under "C2".
        cells.references.insert(keyOf(row, column), cellReference(row, column));
        cells.lastRow = std::max(cells.lastRow, row);
    }

    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return unreadable(QStringLiteral("no such file"));
    if (info.size() > limits.maxFileBytes)
        return unreadable(QStringLiteral("larger than %1 bytes").arg(limits.maxFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    const QByteArray magic = file.read(8);
    // Opened only for its first bytes; the reader chosen below opens the file again by its path.
    file.close();
    // The content decides the format and not the file name, so an .xlsx workbook named .xls is
    // still read as .xlsx.
    if (magic.startsWith("PK\x03\x04"))
        return readXlsx(path, sheet, cells, limits);
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return readXls(path, sheet, cells, limits);
    return unreadable(QStringLiteral("neither an .xlsx nor an .xls workbook"));
}

} // namespace velor::reader
