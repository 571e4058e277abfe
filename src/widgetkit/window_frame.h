#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QWidget;

namespace velor {
class Database;
}

namespace velor::widgetkit {

// A modal window's title bar: its title, the system menu and the close button.
inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The smallest screen the program is made for: 1366x768 less a 40-pixel taskbar. Every window
// with its title bar fits in it.
inline constexpr QSize kSmallestScreenArea(1366, 728);
// What a title bar adds above a window whose frame the window system has not drawn yet.
inline constexpr int kTitleBarAllowance = 32;

struct WindowLook {
    const char* objectName; // the name tests find the window by
    QString title;
    Qt::WindowFlags flags = kDialogFlags;
};

// What every window starts with: its name, title and title-bar flags, right to left, and a place
// on screen: each time it is shown it opens centred on its parent (or the screen), fitted into
// the screen's free area.
void startWindow(QWidget& window, const WindowLook& look);

// Where a window opens, frame included: `frame` shrunk to `area` as far as `minimum` allows,
// centred on `parent` (on `area` when `parent` is empty), then moved inside `area`; a window
// larger than `area` keeps its top left corner, with its title bar, on screen.
QRect windowPlace(QSize frame, QSize minimum, const QRect& parent, const QRect& area);

// Places the window now by windowPlace: in `area`, or the free area of its screen when `area` is empty.
void placeWindow(QWidget& window, const QRect& area = QRect());
// After a window has grown (a help panel opened): moved back inside the screen where it ran past an edge.
void keepOnScreen(QWidget& window);
// The window's frame as it will stand on screen: its geometry with the title bar, even before the
// window system has framed it.
QRect frameOf(const QWidget& window);

} // namespace velor::widgetkit
