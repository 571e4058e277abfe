#include "widgetkit/lock_wait_cursor.h"

#include "storage/database.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

namespace velor::widgetkit {

namespace {

// The wait blocks the window's thread, so the cursor reaches the screen only when the display
// connection is flushed now. libxcb is already loaded by Qt's X11 platform plugin; it is looked up,
// never loaded, and nothing is linked for it.
void flushDisplay()
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    using Flush = int (*)(xcb_connection_t*);
    static const Flush flush = [] {
        void* xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return xcb ? reinterpret_cast<Flush>(::dlsym(xcb, "xcb_flush")) : nullptr;
    }();
    if (flush)
        flush(x11->connection());
#endif
}

} // namespace

void lockWaitBegins()
{
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    flushDisplay();
    QTimer::singleShot(0, qGuiApp, [] { QGuiApplication::restoreOverrideCursor(); });
}

void showBusyCursorWhileWaitingForLocks()
{
    Database::setLockWaitHook(&lockWaitBegins);
}

} // namespace velor::widgetkit
