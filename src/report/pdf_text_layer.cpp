#include "report/pdf_text_layer.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <iterator>
#include <vector>

namespace velor::report {

namespace {

bool isPresentationForm(char16_t unit)
{
    return (unit >= 0xFB50 && unit <= 0xFDFF) || (unit >= 0xFE70 && unit <= 0xFEFF);
}

// What a glyph stands for, told as the letters a user types: a joined shape gives its letter, a
// ligature its letters and TAB (where the writer found the space glyph first) a space.
QString typedLetters(const QString& told)
{
    QString letters;
    for (const QChar c : told) {
        if (c == u'\t') {
            letters += u' ';
            continue;
        }
        const QString decomposed = c.decomposition();
        if (!isPresentationForm(c.unicode()) || decomposed.isEmpty()) {
            letters += c;
            continue;
        }
        // Readers spread a glyph's letters left to right across it and then read a right-to-left
        // line from its right end (poppler and pdf.js alike), so a right-to-left ligature lists its
        // letters last first to come out in typing order.
        const bool rightToLeft = std::all_of(decomposed.begin(), decomposed.end(), [](QChar d) {
            return d.direction() == QChar::DirAL || d.direction() == QChar::DirR;
        });
        if (rightToLeft && decomposed.size() > 1)
            std::reverse_copy(decomposed.begin(), decomposed.end(), std::back_inserter(letters));
        else
            letters += decomposed;
    }
    return letters;
}

// A destination of a character map: UTF-16 code units written as hexadecimal.
QString decodeUnits(const QString& hex)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(hex.mid(i, 4).toUShort(nullptr, 16)));
    return text;
}

QString encodeUnits(const QString& text)
{
    QString hex;
    for (const QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return u'<' + hex + u'>';
}

QString withLetters(const QString& hex)
{
    if (hex.size() % 4 != 0)
        return u'<' + hex + u'>';
    return encodeUnits(typedLetters(decodeUnits(hex)));
}

// One line of a bfrange or bfchar block, with its destinations told as letters. A range of
// consecutive destinations whose letters are not consecutive any more is written out one by one.
QString lineWithLetters(const QString& line, bool range)
{
    static const QRegularExpression hexString(QStringLiteral("<([0-9A-Fa-f]*)>"));
    QStringList hex;
    for (const QRegularExpressionMatch& m : hexString.globalMatch(line))
        hex << m.captured(1);
    const int sources = range ? 2 : 1;
    if (hex.size() <= sources)
        return line;
    const QString head = line.left(line.indexOf(u'>', line.indexOf(u'>') + (range ? 1 : 0)) + 1);
    QStringList destinations;
    if (line.contains(u'[') || !range) {
        for (qsizetype i = sources; i < hex.size(); ++i)
            destinations << withLetters(hex[i]);
        return range ? head + QStringLiteral(" [") + destinations.join(u' ') + u']'
                     : head + u' ' + destinations.first();
    }
    const uint first = hex[0].toUInt(nullptr, 16), last = hex[1].toUInt(nullptr, 16);
    const uint start = hex[2].toUInt(nullptr, 16);
    if (hex[2].size() != 4 || last < first || start + (last - first) > 0xFFFF)
        return line;
    if (first == last)
        return head + u' ' + withLetters(hex[2]);
    bool changed = false;
    for (uint i = 0; i <= last - first; ++i) {
        const QString told(QChar(char16_t(start + i)));
        const QString letters = typedLetters(told);
        changed = changed || letters != told;
        destinations << encodeUnits(letters);
    }
    if (!changed)
        return line;
    return head + QStringLiteral(" [") + destinations.join(u' ') + u']';
}

QByteArray cmapWithLetters(const QByteArray& cmap)
{
    QStringList lines = QString::fromLatin1(cmap).split(u'\n');
    enum { Outside, InRange, InChar } block = Outside;
    for (QString& line : lines) {
        const QString word = line.trimmed();
        if (word.endsWith(QLatin1String("beginbfrange")))
            block = InRange;
        else if (word.endsWith(QLatin1String("beginbfchar")))
            block = InChar;
        else if (word == QLatin1String("endbfrange") || word == QLatin1String("endbfchar"))
            block = Outside;
        else if (block != Outside)
            line = lineWithLetters(line, block == InRange);
    }
    return lines.join(u'\n').toLatin1();
}

struct Change {
    qsizetype at;
    qsizetype removed;
    QByteArray inserted;
};

// The cross-reference table that ends the file: where it starts and, for each object, where the
// ten digits of its offset stand.
struct CrossReference {
    qsizetype start = -1;
    qsizetype startNumberAt = -1;
    qsizetype startNumberLength = 0;
    std::vector<qsizetype> offsetsAt;
};

CrossReference readCrossReference(const QByteArray& pdf)
{
    CrossReference x;
    static const QRegularExpression startLine(QStringLiteral("startxref\\s+(\\d+)"));
    const qsizetype keyword = pdf.lastIndexOf("startxref");
    if (keyword < 0)
        return {};
    const QRegularExpressionMatch start = startLine.match(QString::fromLatin1(pdf.mid(keyword, 40)));
    if (!start.hasMatch())
        return {};
    x.startNumberAt = keyword + start.capturedStart(1);
    x.startNumberLength = start.capturedLength(1);
    x.start = start.captured(1).toLongLong();
    if (x.start <= 0 || x.start >= keyword || !pdf.mid(x.start).startsWith("xref"))
        return {};
    // Subsections "first count", each followed by count entries of 20 bytes: "0000000123 00000 n \n".
    static const QRegularExpression subsection(QStringLiteral("^(\\d+) (\\d+)\\s*$"));
    qsizetype at = pdf.indexOf('\n', x.start) + 1;
    while (at > 0 && at < keyword) {
        const qsizetype end = pdf.indexOf('\n', at);
        const QRegularExpressionMatch m = subsection.match(QString::fromLatin1(pdf.mid(at, end - at)));
        if (end < 0 || !m.hasMatch())
            break;
        const qsizetype count = m.captured(2).toLongLong();
        at = end + 1;
        for (qsizetype i = 0; i < count; ++i, at += 20) {
            if (at + 20 > keyword)
                return {};
            if (pdf.at(at + 17) == 'n')
                x.offsetsAt.push_back(at);
        }
    }
    return x;
}

} // namespace

QByteArray withLettersInTextLayer(const QByteArray& pdf)
{
    // The writer puts each character map in a stream of its own, uncompressed, with its length given.
    static const QRegularExpression streamStart(QStringLiteral("<< /Length (\\d+) >>\\r?\\nstream\\r?\\n"));
    const CrossReference x = readCrossReference(pdf);
    if (x.start < 0)
        return pdf;
    const QString latin = QString::fromLatin1(pdf.left(x.start));
    std::vector<Change> changes;
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = streamStart.match(latin, from);
        if (!m.hasMatch())
            break;
        const qsizetype body = m.capturedEnd();
        const qsizetype length = m.captured(1).toLongLong();
        if (body + length > x.start)
            return pdf;
        from = body + length;
        const QByteArray cmap = pdf.mid(body, length);
        if (!cmap.contains("begincmap"))
            continue;
        const QByteArray letters = cmapWithLetters(cmap);
        if (letters != cmap)
            changes.push_back(
                {m.capturedStart(1), from - m.capturedStart(1),
                 QByteArray::number(letters.size()) + pdf.mid(m.capturedEnd(1), body - m.capturedEnd(1)) + letters});
    }
    if (changes.empty())
        return pdf;

    const auto moved = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const Change& c : changes)
            if (c.at < offset)
                shift += c.inserted.size() - c.removed;
        return offset + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype copied = 0;
    for (const Change& c : changes) {
        out += pdf.mid(copied, c.at - copied);
        out += c.inserted;
        copied = c.at + c.removed;
    }
    out += pdf.mid(copied, x.startNumberAt - copied);
    out += QByteArray::number(moved(x.start));
    out += pdf.mid(x.startNumberAt + x.startNumberLength);
    // Every object after a changed map has moved; its entry keeps its ten digits.
    for (const qsizetype at : x.offsetsAt) {
        const qsizetype offset = pdf.mid(at, 10).toLongLong();
        out.replace(moved(at), 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
    }
    return out;
}

} // namespace velor::report
