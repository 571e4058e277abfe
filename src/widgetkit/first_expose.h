#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace velor::widgetkit {

// For the start-up benchmark: with VELOR_STAMP_FIRST_EXPOSE set, the first time a window is shown
// on screen and painted, the program prints "exposed <CLOCK_MONOTONIC nanoseconds>" and quits.
// Header only, so the bare Qt window the benchmark compares against uses the same hook without
// linking anything of ours.
class FirstExposeStamp : public QObject {
public:
    static void installIfAsked(QCoreApplication& app)
    {
        if (qEnvironmentVariableIsSet("VELOR_STAMP_FIRST_EXPOSE"))
            app.installEventFilter(new FirstExposeStamp(&app));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                m_seen = true;
                // Queued, so the stamp comes after the window has painted what the expose asked for.
                QMetaObject::invokeMethod(
                    this,
                    [] {
                        timespec now{};
                        clock_gettime(CLOCK_MONOTONIC, &now);
                        std::printf("exposed %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    bool m_seen = false;
};

} // namespace velor::widgetkit
