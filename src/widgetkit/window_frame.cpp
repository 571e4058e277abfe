#include "widgetkit/window_frame.h"

#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velor::widgetkit {

namespace {

bool hasTitleBar(const QWidget& window);

// Places its window each time the window is shown by the program (not when the window system
// merely maps it again), before it appears on screen.
class WindowPlacer : public QObject {
public:
    explicit WindowPlacer(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            placeWindow(m_window);
            m_awaitingFrame = hasTitleBar(m_window);
        } else if (m_awaitingFrame && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                       event->type() == QEvent::WindowActivate)) {
            // Before the window manager framed it, the window system may have taken the frame's
            // corner for the client area's, leaving the title bar above the screen. Once the
            // frame is known, the window is moved back inside the screen; only then, so that a
            // window the user moves later stays where it is put.
            if (m_window.frameGeometry() != m_window.geometry()) {
                m_awaitingFrame = false;
                keepOnScreen(m_window);
            }
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_awaitingFrame = false;
};

bool hasTitleBar(const QWidget& window)
{
    return !(window.windowFlags() & Qt::FramelessWindowHint) && window.windowType() != Qt::Popup &&
           window.windowType() != Qt::ToolTip;
}

// Where one side of a window of `length` goes so that it is centred on `centre` and stays inside
// [low, high]; when it cannot, it starts at `low`.
int centredWithin(int length, int centre, int low, int high)
{
    const int start = centre - length / 2;
    if (length >= high - low)
        return low;
    return std::clamp(start, low, high - length);
}

} // namespace

void startWindow(QWidget& window, const WindowLook& look)
{
    window.setObjectName(QLatin1String(look.objectName));
    window.setWindowTitle(look.title);
    window.setWindowFlags(look.flags);
    window.setLayoutDirection(Qt::RightToLeft);
    window.installEventFilter(new WindowPlacer(window));
}

QRect windowPlace(QSize frame, QSize minimum, const QRect& parent, const QRect& area)
{
    const QSize size = frame.boundedTo(area.size()).expandedTo(minimum);
    const QRect over = parent.isEmpty() ? area : parent;
    return QRect(centredWithin(size.width(), over.left() + over.width() / 2, area.left(), area.left() + area.width()),
                 centredWithin(size.height(), over.top() + over.height() / 2, area.top(), area.top() + area.height()),
                 size.width(), size.height());
}

QRect frameOf(const QWidget& window)
{
    if (window.frameGeometry() != window.geometry() || !hasTitleBar(window))
        return window.frameGeometry();
    // Not framed yet: pos() is where the frame's corner goes, and the title bar adds its height.
    return QRect(window.pos(), window.size() + QSize(0, kTitleBarAllowance));
}

namespace {

QRect freeArea(const QWidget& window)
{
    const QScreen* screen = window.parentWidget() ? window.parentWidget()->window()->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Fits the window into `area` centred on `over` (on the area when `over` is empty).
void place(QWidget& window, const QRect& area, const QRect& over)
{
    if (area.isEmpty())
        return;
    const QSize extra = frameOf(window).size() - window.size();
    const QRect place = windowPlace(window.size() + extra, window.minimumSize() + extra, over, area);
    window.resize(place.size() - extra);
    // A window's position is its frame's corner (but see WindowPlacer for a window not framed yet).
    window.move(place.topLeft());
}

} // namespace

void placeWindow(QWidget& window, const QRect& area)
{
    // The window at the size its layout asks for, unless the program sized it already. Not
    // adjustSize(): it holds a window to two thirds of the screen, and the screen is the limit here.
    if (QLayout* layout = window.layout())
        layout->activate();
    if (!window.testAttribute(Qt::WA_Resized) && window.sizeHint().isValid())
        window.resize(window.sizeHint().expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
    QRect parent;
    if (const QWidget* over = window.parentWidget(); over && over->window()->isVisible())
        parent = frameOf(*over->window());
    place(window, area.isEmpty() ? freeArea(window) : area, parent);
}

void keepOnScreen(QWidget& window)
{
    if (QLayout* layout = window.layout())
        layout->activate();
    // Centred where it stands, which moves it only as far as the screen's edges ask.
    place(window, freeArea(window), frameOf(window));
}

} // namespace velor::widgetkit
