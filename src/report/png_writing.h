#pragma once

#include <QByteArray>

class QImage;

namespace velor::report {

// An opaque picture as PNG bytes, written for speed: rows unfiltered and deflated at zlib's fastest
// level. Qt's writer lets libpng try every filter on every row, which cost several times the
// painting of the page itself. `dotsPerInch` (when above 0) is stored as the picture's resolution.
QByteArray fastPng(const QImage& image, double dotsPerInch);

} // namespace velor::report
