#pragma once

// The PDF pages a test wrote, read back with poppler's command-line tools: as text (pdftotext)
// and as pictures (pdftoppm), the way a reader or a printer sees them.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velor::testing {

// The text of a PDF as pdftotext gives it, untouched; empty when pdftotext fails.
inline QString pdfTextAsCopied(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as a reader copies it; empty when pdftotext fails. A PDF printed by Qt (not
// written by the program) gives Persian letters in their joined shapes (presentation forms) between
// direction marks: the shapes are folded back to the letters and the marks dropped, so the text
// compares with what was drawn.
inline QString pdfText(const QString& pdf)
{
    QString text = pdfTextAsCopied(pdf).normalized(QString::NormalizationForm_KC);
    text.removeIf(
        [](QChar c) { return (c >= QChar(0x202A) && c <= QChar(0x202E)) || c == QChar(0x200E) || c == QChar(0x200F); });
    return text;
}

// The first page of a PDF as a picture at `dpi`; null when pdftoppm fails.
inline QImage pdfPage(const QString& pdf, int dpi = 50)
{
    const QString stem = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, stem});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QImage();
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The lines of `pdfimages -list` after its header: one per raster image in the PDF.
inline QStringList pdfImages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("pdfimages failed")};
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}

// Share of pixels in `area` that are not (nearly) white.
inline double inkIn(const QImage& page, const QRect& area)
{
    int ink = 0, all = 0;
    const QRect r = area.intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return all ? double(ink) / all : 0.0;
}

} // namespace velor::testing
