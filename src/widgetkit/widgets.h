#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace velor::widgetkit {

// A push button that tests find by its objectName. Enter is left to the window's own keys, so a
// button never takes it just because it had the focus last.
QPushButton* namedButton(const char* name, const QString& caption, QWidget* parent, QSize minimum = QSize());

// A caption written with its colon first (" :نام"), as the program's captions are: laid out
// left to right so the colon stands on the side of the field it names.
QLabel* fieldLabel(const QString& text, QWidget* parent);

// Window sizes and places are given in twips: 15 twips make one pixel at 96 dpi.
constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

} // namespace velor::widgetkit
