#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace velor::shell {

// The pictures of the program, drawn rather than shipped as files.
QPixmap confirmPicture(const QSize& size, bool highlighted); // the exit window's leave button
QPixmap cancelPicture(const QSize& size, bool highlighted);  // the exit window's stay button
QPixmap bannerPicture(const QSize& size);                    // the main window's banner, the About window
// The banner in two halves, so it can be painted on another thread: the canvas is made on the
// application's thread, painting it is safe on any thread.
QImage bannerCanvas(const QSize& size);
void paintBanner(QImage& canvas, const QSize& size);

} // namespace velor::shell
