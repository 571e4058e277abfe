#pragma once

#include <QSize>
#include <QString>
#include <initializer_list>
#include <utility>

class QFrame;
class QLabel;
class QPixmap;
class QPushButton;
class QWidget;

namespace velor::widgetkit {

// A push button that tests find by its objectName; Enter presses it while it has the focus.
QPushButton* namedButton(const char* name, const QString& caption, QWidget* parent, QSize minimum = QSize());
// Enter presses the button while it has the focus, as Space does, in any window.
void pressedByEnter(QPushButton* button);

// A caption written with its colon first (" :نام"), as the program's captions are: laid out
// left to right so the colon stands on the side of the field it names.
QLabel* fieldLabel(const QString& text, QWidget* parent);

// Window sizes and places are given in twips: 15 twips make one pixel at 96 dpi.
constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

// Ties a caption to its field: a click on the caption focuses the field, and a screen reader
// names the field by the caption (its colon and blanks left out).
void captionFor(QLabel* caption, QWidget* field);
// The caption as a screen reader says it.
QString spokenCaption(const QString& caption);

// What a control does, asks or shows, said by a screen reader after its name; an editable
// drop-down's text field is described with it.
void describe(QWidget* control, const QString& description);
// Describes the controls under `root` found by their object names: one table per window or panel,
// beside the code that builds it. A name that finds nothing is a fault of that table.
void describeControls(QWidget* root, std::initializer_list<std::pair<const char*, QString>> descriptions);

// A path or file name set inside Persian text: isolated left to right, so its slashes, dots and
// digits keep their order instead of being mirrored with the sentence around it.
QString leftToRight(const QString& latinText);
// A box that shows a path or file name: it reads and edits left to right in a Persian window.
void showAsPath(QWidget* box);
// Persian text in a multi-line box or a drop-down: lines start at the right, whatever the text's
// first letter is (a line starting with a digit or a Latin word would otherwise start at the left).
void alignPersian(QWidget* box);

// A transparent picture of `size` at the screen's pixel ratio, for painting a control's picture.
QPixmap clearPixmap(const QSize& size);

// Panels float over a window (help, settings); a soft shadow sets them apart from what lies beneath.
void castShadow(QWidget* panel);
// A help panel over `window`, hidden until asked for, opaque so nothing beneath shows through.
// Its layout (margins 10) is the caller's to fill.
QFrame* floatingHelpPanel(QWidget* window);
// Puts a floating panel in the middle of its window, at most `most` big and 20 pixels clear of
// every edge.
void centreInWindow(QWidget* panel, QSize most);

} // namespace velor::widgetkit
