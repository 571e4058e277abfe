/*
 * Draws the exit window's two round buttons and the main banner with QPainter. Both buttons share
 * one routine for the shaded disc and pass it a function that draws the white mark on top.
 * Positions are fractions of the circle or banner, so the drawings scale with the requested size.
 * The banner is made in two steps, first a canvas matched to the screen and then the painting on
 * it, and bannerPicture runs both in one call.
 */
#include "shell/ui/pictures.h"

#include "widgetkit/widgets.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace velor::shell {

namespace {

// Draws a centred disc and then the mark inside it. The highlighted form has a smaller margin, so
// it grows as well as brightens: at 80 by 60 the disc is 48 across normally and 56 when
// highlighted.
QPixmap roundButton(const QSize& size, const QColor& base, bool highlighted,
                    const std::function<void(QPainter&, QRectF)>& mark)
{
    QPixmap pixmap = widgetkit::clearPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    const qreal margin = highlighted ? 2.0 : 6.0;
    QRectF circle((size.width() - side) / 2 + margin, (size.height() - side) / 2 + margin, side - 2 * margin,
                  side - 2 * margin);
    // The gradient's centre lies up and to the left of the disc's, which makes it look lit from
    // that corner.
    QRadialGradient fill(circle.center() - QPointF(circle.width() / 5, circle.height() / 5), circle.width() * 0.75);
    const QColor face = highlighted ? base.lighter(125) : base;
    fill.setColorAt(0, face.lighter(150));
    fill.setColorAt(1, face.darker(115));
    p.setPen(QPen(highlighted ? QColor(Qt::white) : face.darker(140), highlighted ? 3 : 2));
    p.setBrush(fill);
    p.drawEllipse(circle);
    // Called last so the mark lies over the disc. The painter still carries the disc's pen and
    // brush, so the mark must set its own.
    mark(p, circle);
    return pixmap;
}

} // namespace

QPixmap confirmPicture(const QSize& size, bool highlighted)
{
    return roundButton(size, QColor(0x2e, 0x9d, 0x4a), highlighted, [](QPainter& p, QRectF c) {
        QPainterPath tick;
        tick.moveTo(c.left() + c.width() * 0.27, c.top() + c.height() * 0.52);
        tick.lineTo(c.left() + c.width() * 0.44, c.top() + c.height() * 0.69);
        tick.lineTo(c.left() + c.width() * 0.74, c.top() + c.height() * 0.34);
        p.setPen(QPen(Qt::white, c.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the open tick would be filled with the disc's gradient left in the painter.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

QPixmap cancelPicture(const QSize& size, bool highlighted)
{
    return roundButton(size, QColor(0xc6, 0x3a, 0x32), highlighted, [](QPainter& p, QRectF c) {
        const qreal a = 0.32;
        const qreal b = 0.68;
        p.setPen(QPen(Qt::white, c.width() * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.left() + c.width() * a, c.top() + c.height() * a),
                   QPointF(c.left() + c.width() * b, c.top() + c.height() * b));
        p.drawLine(QPointF(c.left() + c.width() * b, c.top() + c.height() * a),
                   QPointF(c.left() + c.width() * a, c.top() + c.height() * b));
    });
}

QImage bannerCanvas(const QSize& size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixel format a pixmap has on this screen, so the banner is drawn exactly as on a pixmap.
    QImage canvas = QPixmap(size * ratio).toImage();
    // Lets the painter work in logical units: at a ratio of 1.5, a 400 by 100 banner has 600 by
    // 150 pixels but is still drawn as 400 by 100.
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

// Takes the logical size, which must be the one the canvas was made with, or the drawing will not
// fit it.
void paintBanner(QImage& canvas, const QSize& size)
{
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    sky.setColorAt(1, QColor(0x2a, 0x9d, 0x8f));
    // Covers the whole canvas, whose pixels are not set before this.
    p.fillRect(r, sky);
    // A few soft rings: the look of the banner, nothing more.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // From the first ring to the last, opacity rises from 18 to 36 and the diameter falls from
        // 1.6 to 0.7 of the height, so the overlaps brighten towards the shared centre.
        p.setBrush(QColor(255, 255, 255, 18 + 6 * i));
        const qreal d = size.height() * (1.6 - 0.3 * i);
        p.drawEllipse(QPointF(r.width() * 0.12, r.height() * 0.5), d / 2, d / 2);
    }
    QFont title = QApplication::font();
    title.setPointSizeF(title.pointSizeF() * 3.2);
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(title);
    p.setPen(Qt::white);
    // The two text areas do not meet: in a banner 100 high the title sits on the bottom of 8 to
    // 58, and the line below starts at the top of 60 to 92.
    QRectF upper = r.adjusted(16, 8, -16, -r.height() * 0.42);
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("VELOR"));
    QFont line = QApplication::font();
    line.setPointSizeF(line.pointSizeF() * 1.15);
    p.setFont(line);
    p.setPen(QColor(0xe8, 0xf4, 0xf2));
    QRectF lower = r.adjusted(16, r.height() * 0.6, -16, -8);
    p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("اجرا، نمره گذاري و تفسير پرسشنامه باليني شخصيت"));
}

QPixmap bannerPicture(const QSize& size)
{
    QImage canvas = bannerCanvas(size);
    paintBanner(canvas, size);
    return QPixmap::fromImage(canvas);
}

} // namespace velor::shell
