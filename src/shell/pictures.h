#pragma once

#include <QPixmap>
#include <QSize>

namespace velor::shell {

// The pictures of the program, drawn rather than shipped as files.
QPixmap confirmPicture(const QSize& size, bool highlighted); // exit window k1 / k2
QPixmap cancelPicture(const QSize& size, bool highlighted);  // exit window c1 / c2
QPixmap bannerPicture(const QSize& size);                    // main window Picture1

} // namespace velor::shell
