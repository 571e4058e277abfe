#include "report/ui/window_capture.h"

#include <QWidget>

namespace velor::report {

PaintRecording CaptureWholeWindow(QWidget* window)
{
    if (!window || window->size().isEmpty())
        return PaintRecording();
    // Recorded at the window's own resolution, so point-sized fonts take the room they had on screen.
    PaintRecording picture(window->size(), window->logicalDpiY());
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

} // namespace velor::report
