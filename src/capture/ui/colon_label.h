#pragma once

#include <QLabel>
#include <QPainter>
#include <QTextOption>

namespace velor::capture {

// A caption written with its colon first (": نام آزمودني"), as the program's captions are. Qt
// takes a plain label's reading direction from its first letter, which would put the colon in
// front of the Persian words; drawn as a left-to-right line the colon ends the caption, on the
// side of the field it names. text() stays the caption as written.
class ColonLabel : public QLabel {
public:
    explicit ColonLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QTextOption option(alignment());
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QRectF(contentsRect()), text(), option);
    }
};

} // namespace velor::capture
