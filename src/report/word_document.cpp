/*
 * Builds a Word document in memory as a zip package of XML parts, with an optional picture and
 * embedded fonts, and writes it out in one piece. Each part comes from its own function, which
 * returns finished bytes. The parts refer to one another by ids of the form rId1, rId2, which
 * relationships() hands out by position, so the order of its input lists must agree with the ids
 * written into the body and the font table. writeWordDocument() puts the package together and
 * touches the output device only after all parts were added; saveWordDocument() does the same for
 * a path.
 */
#include "report/word_document.h"

#include "report/page_fonts.h"
#include "report/png_writing.h"
#include "report/zip_package.h"
#include "storage/durable_file.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamWriter>

namespace velor::report {

namespace {

// These addresses are identifiers that readers compare letter by letter; nothing is fetched from
// them, and a changed character makes the elements unknown to a word processor.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWp = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kPic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Ends in a slash because relationships() appends a short type such as styles or image.
const QString kRelationshipType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// A4 with 2 cm margins, in twips; the picture takes the width between the margins.
constexpr int kPageWidth = 11906, kPageHeight = 16838, kMargin = 1134;
// An inch is 914400 EMU or 1440 twips, and 914400 / 1440 = 635.
constexpr qint64 kEmuPerTwip = 635;
// Pictures are made for printing at this resolution in their place on the page, and no finer.
constexpr double kPrintDpi = 300;

// One XML part being written: the call operator gives the writer, and finish() ends the part and
// returns its bytes. The constructor already writes the XML declaration, so the first thing a
// caller adds is a namespace or the root element.
class Xml {
public:
    Xml() : m_writer(&m_bytes) { m_writer.writeStartDocument(QStringLiteral("1.0"), true); }
    QXmlStreamWriter& operator()() { return m_writer; }
    QByteArray finish()
    {
        // Also closes elements that are still open.
        m_writer.writeEndDocument();
        return m_bytes;
    }

private:
    // Declared before m_writer because the writer is constructed with this buffer's address, and
    // members are made in the order of their declaration.
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

// Tells a reader what each part of the package holds. Default entries go by file extension;
// Override entries name the XML parts for which plain application/xml says too little. A new kind
// of part needs an entry here, or Word refuses the file as damaged.
QByteArray contentTypes()
{
    Xml x;
    // Written before any element is open, the declaration lands on the next one, Types, and its
    // children without a prefix fall under it.
    x().writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    x().writeStartElement(QStringLiteral("Types"));
    const auto byExtension = [&](const char* ext, const char* type) {
        x().writeEmptyElement(QStringLiteral("Default"));
        x().writeAttribute(QStringLiteral("Extension"), QString::fromLatin1(ext));
        x().writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
    };
    byExtension("rels", "application/vnd.openxmlformats-package.relationships+xml");
    byExtension("xml", "application/xml");
    byExtension("png", "image/png");
    byExtension("odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont");
    // Takes only the tail of the content type; the long common beginning is added here.
    const auto part = [&](const char* name, const char* type) {
        x().writeEmptyElement(QStringLiteral("Override"));
        x().writeAttribute(QStringLiteral("PartName"), QString::fromLatin1(name));
        x().writeAttribute(QStringLiteral("ContentType"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                               QString::fromLatin1(type));
    };
    part("/word/document.xml", "document.main+xml");
    part("/word/styles.xml", "styles+xml");
    part("/word/settings.xml", "settings+xml");
    part("/word/fontTable.xml", "fontTable+xml");
    x().writeEndElement();
    return x.finish();
}

// Gives the targets the ids rId1, rId2 and so on in list order; callers that write such an id
// elsewhere count on this. An empty list still gives a valid part with an empty root element, as
// happens for a font table without embedded faces.
QByteArray relationships(const QList<std::pair<QString, QString>>& targets, const QString& typeBase = kRelationshipType)
{
    Xml x;
    x().writeDefaultNamespace(kRelationships);
    x().writeStartElement(QStringLiteral("Relationships"));
    int id = 1;
    for (const auto& [type, target] : targets) {
        x().writeEmptyElement(QStringLiteral("Relationship"));
        x().writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(id++));
        x().writeAttribute(QStringLiteral("Type"), typeBase + type);
        x().writeAttribute(QStringLiteral("Target"), target);
    }
    x().writeEndElement();
    return x.finish();
}

// WordprocessingML qualifies its attributes with the w namespace, unlike the drawing elements
// below, whose own attributes have plain names.
void attribute(QXmlStreamWriter& w, const QString& name, const QString& value)
{
    w.writeAttribute(kW, name, value);
}
// Only a null value leaves the val attribute out; an empty string that is not null would still be
// written. Switches such as bidi and rtl are passed without a value, which means on.
void element(QXmlStreamWriter& w, const QString& name, const QString& value = QString())
{
    w.writeEmptyElement(kW, name);
    if (!value.isNull())
        attribute(w, QStringLiteral("val"), value);
}

// Right to left, justified: what every paragraph of the document is.
void paragraphProperties(QXmlStreamWriter& w)
{
    w.writeStartElement(kW, QStringLiteral("pPr"));
    // The schema fixes the order of these children: bidi comes before jc.
    element(w, QStringLiteral("bidi"));
    element(w, QStringLiteral("jc"), QStringLiteral("both"));
    w.writeEndElement();
}

// Sets font, size, language and direction once for the whole document, so the runs written by
// textParagraph() name no font or size of their own.
QByteArray styles(const QString& family)
{
    Xml x;
    QXmlStreamWriter& w = x();
    // Declared ahead of the root element to fix the prefix as w; the writer would otherwise make
    // one up, such as n1.
    w.writeNamespace(kW, QStringLiteral("w"));
    w.writeStartElement(kW, QStringLiteral("styles"));
    w.writeStartElement(kW, QStringLiteral("docDefaults"));
    w.writeStartElement(kW, QStringLiteral("rPrDefault"));
    w.writeStartElement(kW, QStringLiteral("rPr"));
    w.writeEmptyElement(kW, QStringLiteral("rFonts"));
    // Word picks the slot by the kind of character: cs serves Persian, the others Latin and East
    // Asian text.
    for (const char* slot : {"ascii", "hAnsi", "cs", "eastAsia"})
        attribute(w, QString::fromLatin1(slot), family);
    // Sizes are in half points, so 24 is 12 pt. Persian text follows szCs and not sz, hence both.
    element(w, QStringLiteral("sz"), QStringLiteral("24"));
    element(w, QStringLiteral("szCs"), QStringLiteral("24"));
    w.writeEmptyElement(kW, QStringLiteral("lang"));
    // val is the language of Latin text, bidi that of right-to-left text.
    attribute(w, QStringLiteral("val"), QStringLiteral("en-US"));
    attribute(w, QStringLiteral("bidi"), QStringLiteral("fa-IR"));
    w.writeEndElement(); // rPr
    w.writeEndElement(); // rPrDefault
    w.writeStartElement(kW, QStringLiteral("pPrDefault"));
    paragraphProperties(w);
    w.writeEndElement(); // pPrDefault
    w.writeEndElement(); // docDefaults

    w.writeStartElement(kW, QStringLiteral("style"));
    attribute(w, QStringLiteral("type"), QStringLiteral("paragraph"));
    attribute(w, QStringLiteral("default"), QStringLiteral("1"));
    attribute(w, QStringLiteral("styleId"), QStringLiteral("Normal"));
    element(w, QStringLiteral("name"), QStringLiteral("Normal"));
    paragraphProperties(w);
    w.writeStartElement(kW, QStringLiteral("rPr"));
    w.writeEmptyElement(kW, QStringLiteral("rFonts"));
    for (const char* slot : {"ascii", "hAnsi", "cs"})
        attribute(w, QString::fromLatin1(slot), family);
    element(w, QStringLiteral("rtl"));
    w.writeEndElement(); // rPr
    w.writeEndElement(); // style
    w.writeEndElement(); // styles
    return x.finish();
}

QByteArray settings()
{
    Xml x;
    QXmlStreamWriter& w = x();
    w.writeNamespace(kW, QStringLiteral("w"));
    w.writeStartElement(kW, QStringLiteral("settings"));
    // In twips: 720 is half an inch, the spacing of the stops that the tab elements move to.
    element(w, QStringLiteral("defaultTabStop"), QStringLiteral("720"));
    element(w, QStringLiteral("embedTrueTypeFonts"));
    element(w, QStringLiteral("characterSpacingControl"), QStringLiteral("doNotCompress"));
    w.writeEndElement();
    return x.finish();
}

// Characters that XML 1.0 cannot carry are left out; tabs become tab elements.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text) {
        // Works on UTF-16 units, so both halves of a surrogate pair pass. Line feeds and carriage
        // returns are dropped as well: "a\nb" comes out as "ab". The body text is therefore split
        // into lines before it gets here.
        if (c.unicode() >= 0x20 || c == u'\t')
            safe += c;
    }
    return safe;
}

// Writes one paragraph with at most one run. Text that is empty, or empty after filtering, still
// gives a paragraph, which serves as a blank line and as the content of an empty table cell.
void textParagraph(QXmlStreamWriter& w, const QString& text)
{
    w.writeStartElement(kW, QStringLiteral("p"));
    paragraphProperties(w);
    const QString safe = xmlSafe(text);
    if (!safe.isEmpty()) {
        w.writeStartElement(kW, QStringLiteral("r"));
        w.writeStartElement(kW, QStringLiteral("rPr"));
        // Makes Word treat the run as right-to-left text, with the cs font and the szCs size, and
        // place punctuation and spaces accordingly.
        element(w, QStringLiteral("rtl"));
        w.writeEndElement();
        // A tab stands between two pieces, so one is written before each piece but the first. Text
        // of A, two tabs and B splits into A, an empty piece and B, and gives text, tab, tab,
        // text.
        const QStringList pieces = safe.split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                element(w, QStringLiteral("tab"));
            if (pieces[i].isEmpty())
                continue;
            w.writeStartElement(kW, QStringLiteral("t"));
            // Without this, Word drops spaces at the start and end of a piece. The xml prefix is
            // built into XML and needs no declaration.
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(pieces[i]);
            w.writeEndElement();
        }
        w.writeEndElement(); // r
    }
    w.writeEndElement(); // p
}

// The break has a paragraph of its own, which takes its direction and alignment from the document
// defaults.
void pageBreak(QXmlStreamWriter& w)
{
    w.writeStartElement(kW, QStringLiteral("p"));
    w.writeStartElement(kW, QStringLiteral("r"));
    w.writeEmptyElement(kW, QStringLiteral("br"));
    attribute(w, QStringLiteral("type"), QStringLiteral("page"));
    w.writeEndElement(); // r
    w.writeEndElement(); // p
}

// A table laid right to left with single borders; the first row holds the heads and repeats on
// every page.
void table(QXmlStreamWriter& w, const QList<QStringList>& rows)
{
    w.writeStartElement(kW, QStringLiteral("tbl"));
    w.writeStartElement(kW, QStringLiteral("tblPr"));
    // Puts the first cell of each row at the right edge. The schema wants it before tblW and
    // tblBorders.
    element(w, QStringLiteral("bidiVisual"));
    w.writeEmptyElement(kW, QStringLiteral("tblW"));
    // With the type pct the width is in fiftieths of a percent, so 5000 is the full width between
    // the margins.
    attribute(w, QStringLiteral("w"), QStringLiteral("5000"));
    attribute(w, QStringLiteral("type"), QStringLiteral("pct"));
    w.writeStartElement(kW, QStringLiteral("tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        w.writeEmptyElement(kW, QString::fromLatin1(side));
        attribute(w, QStringLiteral("val"), QStringLiteral("single"));
        // Border widths are in eighths of a point: 4 is half a point.
        attribute(w, QStringLiteral("sz"), QStringLiteral("4"));
        attribute(w, QStringLiteral("space"), QStringLiteral("0"));
        attribute(w, QStringLiteral("color"), QStringLiteral("000000"));
    }
    w.writeEndElement(); // tblBorders
    w.writeEndElement(); // tblPr
    for (qsizetype r = 0; r < rows.size(); ++r) {
        w.writeStartElement(kW, QStringLiteral("tr"));
        if (r == 0) {
            w.writeStartElement(kW, QStringLiteral("trPr"));
            element(w, QStringLiteral("tblHeader"));
            w.writeEndElement();
        }
        for (const QString& cell : rows[r]) {
            w.writeStartElement(kW, QStringLiteral("tc"));
            // A cell must contain at least one paragraph, and textParagraph() writes one even for
            // empty text.
            textParagraph(w, cell);
            w.writeEndElement(); // tc
        }
        w.writeEndElement(); // tr
    }
    w.writeEndElement(); // tbl
}

// Places the picture inline, so it sits in the text like one large character. relationId must be
// the id of the image in the body's relationships; cx and cy are its size on the page in EMU.
void pictureParagraph(QXmlStreamWriter& w, const QString& relationId, qint64 cx, qint64 cy)
{
    w.writeStartElement(kW, QStringLiteral("p"));
    paragraphProperties(w);
    w.writeStartElement(kW, QStringLiteral("r"));
    w.writeStartElement(kW, QStringLiteral("drawing"));
    w.writeStartElement(kWp, QStringLiteral("inline"));
    for (const char* distance : {"distT", "distB", "distL", "distR"})
        w.writeAttribute(QString::fromLatin1(distance), QStringLiteral("0"));
    // The size is written twice, here for the room the picture takes in the line and again in xfrm
    // for the shape that is drawn, so the two must stay equal.
    w.writeEmptyElement(kWp, QStringLiteral("extent"));
    w.writeAttribute(QStringLiteral("cx"), QString::number(cx));
    w.writeAttribute(QStringLiteral("cy"), QString::number(cy));
    w.writeEmptyElement(kWp, QStringLiteral("docPr"));
    // Drawing ids should be unique in a document. A fixed 1 is enough because document() places at
    // most one picture.
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Profile"));
    w.writeStartElement(kWp, QStringLiteral("cNvGraphicFramePr"));
    w.writeEmptyElement(kA, QStringLiteral("graphicFrameLocks"));
    // Keeps the proportions when a user drags the picture's corners in the word processor.
    w.writeAttribute(QStringLiteral("noChangeAspect"), QStringLiteral("1"));
    w.writeEndElement();
    w.writeStartElement(kA, QStringLiteral("graphic"));
    w.writeStartElement(kA, QStringLiteral("graphicData"));
    // Says what kind of graphic follows; for a picture this is the picture namespace itself.
    w.writeAttribute(QStringLiteral("uri"), kPic);
    w.writeStartElement(kPic, QStringLiteral("pic"));
    w.writeStartElement(kPic, QStringLiteral("nvPicPr"));
    w.writeEmptyElement(kPic, QStringLiteral("cNvPr"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("profile.png"));
    w.writeEmptyElement(kPic, QStringLiteral("cNvPicPr"));
    w.writeEndElement(); // nvPicPr
    w.writeStartElement(kPic, QStringLiteral("blipFill"));
    w.writeEmptyElement(kA, QStringLiteral("blip"));
    // The only tie to the image file: a reader looks this id up in word/_rels/document.xml.rels.
    w.writeAttribute(kR, QStringLiteral("embed"), relationId);
    // The whole bitmap is stretched over the shape, so its pixel count affects the sharpness but
    // not the size on the page.
    w.writeStartElement(kA, QStringLiteral("stretch"));
    w.writeEmptyElement(kA, QStringLiteral("fillRect"));
    w.writeEndElement();
    w.writeEndElement(); // blipFill
    w.writeStartElement(kPic, QStringLiteral("spPr"));
    w.writeStartElement(kA, QStringLiteral("xfrm"));
    w.writeEmptyElement(kA, QStringLiteral("off"));
    w.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    w.writeEmptyElement(kA, QStringLiteral("ext"));
    w.writeAttribute(QStringLiteral("cx"), QString::number(cx));
    w.writeAttribute(QStringLiteral("cy"), QString::number(cy));
    w.writeEndElement(); // xfrm
    w.writeStartElement(kA, QStringLiteral("prstGeom"));
    w.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
    w.writeEmptyElement(kA, QStringLiteral("avLst"));
    w.writeEndElement();
    w.writeEndElement(); // spPr
    w.writeEndElement(); // pic
    w.writeEndElement(); // graphicData
    w.writeEndElement(); // graphic
    w.writeEndElement(); // inline
    w.writeEndElement(); // drawing
    w.writeEndElement(); // r
    w.writeEndElement(); // p
}

// Writes the body: picture, text, an optional second page, and last the page setup. pictureId is
// used only when hasPicture is true.
QByteArray document(const WordDocumentContent& content, bool hasPicture, const QString& pictureId)
{
    Xml x;
    QXmlStreamWriter& w = x();
    w.writeNamespace(kW, QStringLiteral("w"));
    w.writeNamespace(kR, QStringLiteral("r"));
    w.writeNamespace(kWp, QStringLiteral("wp"));
    w.writeNamespace(kA, QStringLiteral("a"));
    w.writeNamespace(kPic, QStringLiteral("pic"));
    w.writeStartElement(kW, QStringLiteral("document"));
    w.writeStartElement(kW, QStringLiteral("body"));

    // One paragraph mark, the picture, two paragraph marks, then the text: header line, two line
    // breaks and the interpretation, each line its own paragraph.
    textParagraph(w, QString());
    if (hasPicture) {
        // The width is 11906 - 2 * 1134 = 9638 twips, times 635 = 6120130 EMU, about 17 cm. The
        // height keeps the picture's proportions: 1000 by 500 pixels gives 3060065. qMax() guards
        // the division against a width of zero.
        const qint64 cx = qint64(kPageWidth - 2 * kMargin) * kEmuPerTwip;
        const qint64 cy = cx * content.picture.height() / qMax(1, content.picture.width());
        pictureParagraph(w, pictureId, cx, cy);
    } else {
        // An empty paragraph stands in for the picture, so the text that follows is the same
        // number of paragraphs down.
        textParagraph(w, QString());
    }
    textParagraph(w, QString());
    // The pair \r\n is tried first; otherwise it would count as two line ends and add a blank
    // paragraph.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // With the header H and the interpretation "a\nb", the split gives H, an empty line, a and b.
    const QString text = content.headerLine + QStringLiteral("\r\n\r\n") + content.interpretation;
    for (const QString& line : text.split(lineEnd))
        textParagraph(w, line);
    // The table alone decides on the second page: without rows, its title and lines are not
    // written either.
    if (!content.secondPageTable.isEmpty()) {
        pageBreak(w);
        textParagraph(w, content.secondPageTitle);
        for (const QString& line : content.secondPageLines)
            textParagraph(w, line);
        table(w, content.secondPageTable);
        // A document may not end in a table.
        textParagraph(w, QString());
    }

    // As the last child of the body, this applies to the whole document. Its measures are in
    // twips.
    w.writeStartElement(kW, QStringLiteral("sectPr"));
    w.writeEmptyElement(kW, QStringLiteral("pgSz"));
    attribute(w, QStringLiteral("w"), QString::number(kPageWidth));
    attribute(w, QStringLiteral("h"), QString::number(kPageHeight));
    w.writeEmptyElement(kW, QStringLiteral("pgMar"));
    for (const char* side : {"top", "right", "bottom", "left"})
        attribute(w, QString::fromLatin1(side), QString::number(kMargin));
    // The distance of header and footer from the paper's edge, about 1.25 cm, which lies inside
    // the 2 cm margin.
    for (const char* side : {"header", "footer"})
        attribute(w, QString::fromLatin1(side), QStringLiteral("709"));
    attribute(w, QStringLiteral("gutter"), QStringLiteral("0"));
    element(w, QStringLiteral("bidi"));
    w.writeEndElement(); // sectPr
    w.writeEndElement(); // body
    w.writeEndElement(); // document
    return x.finish();
}

// The bundled faces go into the document, so any word processor shows it in the program's font.
struct EmbeddedFace {
    // This pointer and the next refer to string literals, so copies of a face can keep them
    // without owning anything.
    const char* resource;
    const char* element; // embedRegular, embedBold
    QString key;         // the GUID the face is obfuscated with
    QByteArray data;
};

// A face as a document carries it: its first 32 bytes XORed with the key's bytes, taken from the
// GUID text from its end backwards.
QByteArray obfuscated(QByteArray font, const QString& key)
{
    // Each number is where a pair of hex digits starts in the GUID text, last pair first, stepping
    // over braces and dashes. For {00112233-4455-6677-8899-AABBCCDDEEFF}, position 35 reads FF for
    // byte 0 and position 1 reads 00 for byte 15.
    static const int positions[16] = {35, 33, 31, 29, 27, 25, 22, 20, 17, 15, 12, 10, 7, 5, 3, 1};
    // 38 is the length of a GUID written with dashes and braces, which the positions above rely
    // on; the loop touches 32 bytes of the font.
    if (font.size() < 32 || key.size() != 38)
        return font;
    for (int i = 0; i < 16; ++i) {
        const char value = char(key.mid(positions[i], 2).toUInt(nullptr, 16));
        // The 16 key bytes are used twice, for bytes 0 to 15 and 16 to 31. XOR undoes itself, so a
        // reader restores the font with the same step.
        font[i] = char(font[i] ^ value);
        font[i + 16] = char(font[i + 16] ^ value);
    }
    return font;
}

// A face whose resource cannot be opened is left out and the document is still written. The ids
// and file names follow from positions in this list, so they stay without gaps.
QList<EmbeddedFace> embeddedFaces()
{
    QList<EmbeddedFace> faces;
    for (const auto& [resource, element] :
         {std::pair{":/fonts/Vazirmatn-Regular.ttf", "embedRegular"}, {":/fonts/Vazirmatn-Bold.ttf", "embedBold"}}) {
        QFile file(QString::fromLatin1(resource));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString key = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        faces.append({resource, element, key, obfuscated(file.readAll(), key)});
    }
    return faces;
}

// Describes the one font family and points to its embedded faces. With no faces the font is only
// named, and the reader's machine has to supply it.
QByteArray fontTable(const QString& family, const QList<EmbeddedFace>& faces)
{
    Xml x;
    QXmlStreamWriter& w = x();
    w.writeNamespace(kW, QStringLiteral("w"));
    w.writeNamespace(kR, QStringLiteral("r"));
    w.writeStartElement(kW, QStringLiteral("fonts"));
    w.writeStartElement(kW, QStringLiteral("font"));
    attribute(w, QStringLiteral("name"), family);
    element(w, QStringLiteral("charset"), QStringLiteral("00"));
    element(w, QStringLiteral("family"), QStringLiteral("auto"));
    element(w, QStringLiteral("pitch"), QStringLiteral("variable"));
    // Counts as relationships() does, so faces must come in the order in which writeWordDocument()
    // lists their files: the first is rId1 and belongs to fonts/font1.odttf.
    int id = 1;
    for (const EmbeddedFace& face : faces) {
        w.writeEmptyElement(kW, QString::fromLatin1(face.element));
        w.writeAttribute(kR, QStringLiteral("id"), QStringLiteral("rId%1").arg(id++));
        attribute(w, QStringLiteral("fontKey"), face.key);
    }
    w.writeEndElement(); // font
    w.writeEndElement(); // fonts
    return x.finish();
}

} // namespace

// Expects a device that is open for writing. The relationship list is made first, because the body
// needs the picture's id before the relationships part itself is written.
bool writeWordDocument(QIODevice& out, const WordDocumentContent& content, QString* error)
{
    const bool hasPicture = !content.picture.isNull();
    QList<std::pair<QString, QString>> parts = {{QStringLiteral("styles"), QStringLiteral("styles.xml")},
                                                {QStringLiteral("settings"), QStringLiteral("settings.xml")},
                                                {QStringLiteral("fontTable"), QStringLiteral("fontTable.xml")}};
    if (hasPicture)
        parts.append({QStringLiteral("image"), QStringLiteral("media/image1.png")});
    // The image is the last entry, so its number is the length of the list: 4 after styles,
    // settings and fontTable. Without a picture the value goes unused.
    const QString pictureId = QStringLiteral("rId%1").arg(parts.size());

    ZipPackage zip;
    // The chain stops at the first part that cannot be added. The package's own .rels names
    // word/document.xml, which is where a reader finds the body.
    bool ok = zip.add(QStringLiteral("[Content_Types].xml"), contentTypes()) &&
              zip.add(QStringLiteral("_rels/.rels"),
                      relationships({{QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")}})) &&
              zip.add(QStringLiteral("word/document.xml"), document(content, hasPicture, pictureId)) &&
              zip.add(QStringLiteral("word/_rels/document.xml.rels"), relationships(parts)) &&
              zip.add(QStringLiteral("word/styles.xml"), styles(persianFamily())) &&
              zip.add(QStringLiteral("word/settings.xml"), settings());
    // PNG data is already compressed, so it is stored as it is, like the fonts below.
    if (ok && hasPicture)
        ok = zip.add(QStringLiteral("word/media/image1.png"), fastPng(content.picture, content.pictureDpi), false);
    const QString family = persianFamily();
    // The bundled files fit only this family; for another one nothing is embedded and fontFiles
    // stays empty.
    const QList<EmbeddedFace> faces = family == QStringLiteral("Vazirmatn") ? embeddedFaces() : QList<EmbeddedFace>();
    QList<std::pair<QString, QString>> fontFiles;
    for (qsizetype i = 0; ok && i < faces.size(); ++i) {
        // Numbered from 1 so that the file names run in step with the ids.
        const QString name = QStringLiteral("fonts/font%1.odttf").arg(i + 1);
        fontFiles.append({QStringLiteral("font"), name});
        // Stored as they are: deflating the faces again for every document cost more than the bytes saved.
        ok = zip.add(QStringLiteral("word/") + name, faces[i].data, false);
    }
    // Comes after the loop, which fills fontFiles.
    ok = ok && zip.add(QStringLiteral("word/fontTable.xml"), fontTable(family, faces)) &&
         zip.add(QStringLiteral("word/_rels/fontTable.xml.rels"), relationships(fontFiles));
    QString why;
    // Called even when a part could not be added, because this is the call that gives an error
    // text.
    const std::optional<QByteArray> bytes = zip.finish(&why);
    if (!ok || !bytes) {
        if (error)
            *error = why;
        return false;
    }
    // The package goes out in a single write, and a short count is a failure too.
    if (out.write(*bytes) != bytes->size()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

// The picture is scaled to the 9638 twips between the margins, so its resolution is chosen to come
// out at kPrintDpi there. A picture 9638 twips wide gets 300; one of 19276 shrinks to half and
// needs only 150. The width must be greater than zero.
double wordPictureDpi(double pictureWidthTwips)
{
    return kPrintDpi * (kPageWidth - 2 * kMargin) / pictureWidthTwips;
}

bool saveWordDocument(const QString& path, const WordDocumentContent& content, QString* error)
{
    // content is captured by reference, so the lambda is good only for the length of this call.
    return writeWhole(
        path, [&content](QIODevice& out, QString* why) { return writeWordDocument(out, content, why); }, error);
}

} // namespace velor::report
