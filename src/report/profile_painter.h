#pragma once

#include "report/profile_page.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace velor::report {

// The twips-to-device mapping of the page drawn into target: one uniform scale, centred.
QTransform pageTransform(const QRectF& target);

// Where the name of scale position k stands: centred on its bar's centre line, and no higher than the
// nearest neighbouring bar leaves room for, so neighbouring names never touch.
QRectF scaleNameBox(const ProfilePage& page, int position);

// Draws the whole page in its current look and language onto any paint device (window, PDF, picture).
void paintProfilePage(QPainter& painter, const QRectF& target, const ProfilePage& page);

// The page as a picture at the given resolution (the capture the printout and the document carry).
QImage renderProfilePage(const ProfilePage& page, double dotsPerInch);

} // namespace velor::report
