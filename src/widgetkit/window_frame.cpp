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

// Places its window each time the window is shown by the program (not when the window system
// merely maps it again), before it appears on screen.
class WindowPlacer : public QObject {
public:
    explicit WindowPlacer(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && !event->spontaneous())
            placeWindow(m_window);
        return false;
    }

private:
    QWidget& m_window;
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
    // A window's position is its frame's corner.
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
