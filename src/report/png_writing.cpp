/*
 * Builds a complete PNG in memory from an image. fastPng converts the picture to 32-bit RGB, feeds
 * zlib one row at a time through a single reused buffer, then appends the chunks in file order:
 * header, optional resolution, pixels, end. A failed conversion or compression yields an empty
 * array, not a partial PNG.
 */
#include "report/png_writing.h"

#include <QImage>
#include <QtEndian>
#include <zlib.h>

namespace velor::report {

namespace {

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    bytes.append(reinterpret_cast<const char*>(&big), 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void appendChunk(QByteArray& png, const char (&type)[5], const QByteArray& data)
{
    appendBigEndian(png, quint32(data.size()));
    // An offset, not a pointer, because the appends below may move the buffer. It is taken after
    // the length, which the CRC leaves out.
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    appendBigEndian(
        png, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start), uInt(png.size() - start))));
}

} // namespace

QByteArray fastPng(const QImage& source, double dotsPerInch)
{
    const QImage image =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int width = image.width(), height = image.height();

    // Filter type 0 (none) leading each row of 8-bit RGB.
    const qsizetype rowBytes = 1 + qsizetype(width) * 3;
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return {};
    // Worst-case room for all rows together, so the loop need not drain or grow the output. For 2
    // x 2 pixels that is the bound for 2 * 7 = 14 bytes.
    const uLong bound = deflateBound(&stream, uLong(rowBytes * height));
    QByteArray compressed(qsizetype(bound), Qt::Uninitialized); // only what deflate writes is touched
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = uInt(bound);
    QByteArray row(rowBytes, Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(row.data());
    out[0] = 0;
    int status = Z_OK;
    for (int y = 0; y < height && status == Z_OK; ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            out[1 + 3 * x] = uchar(qRed(pixels[x]));
            out[2 + 3 * x] = uchar(qGreen(pixels[x]));
            out[3 + 3 * x] = uchar(qBlue(pixels[x]));
        }
        stream.next_in = out;
        stream.avail_in = uInt(rowBytes);
        // Only the last row finishes the stream and turns status into Z_STREAM_END; an error on an
        // earlier row ends the loop and fails the check below.
        status = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
    }
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return {};
    compressed.truncate(qsizetype(written));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header);
    if (dotsPerInch > 0) {
        QByteArray physical;
        // 300 dots per inch become 300 / 0.0254 = 11811 per metre, rounded.
        const quint32 perMetre = quint32(qRound(dotsPerInch / 0.0254));
        appendBigEndian(physical, perMetre);
        appendBigEndian(physical, perMetre);
        physical.append('\x01'); // the unit is the metre
        appendChunk(png, "pHYs", physical);
    }
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace velor::report
