#pragma once

#include "report/paint_recording.h"

class QWidget;

namespace velor::report {

// The picture of a whole window as it is drawn at this moment, kept as drawing commands: placed
// on the report it is drawn again at the printer's or the PDF's own resolution, with vector text,
// instead of a screen bitmap blown up. The window's frame and title bar are not part of it.
// Empty when the window has no size (never shown).
PaintRecording CaptureWholeWindow(QWidget* window);

} // namespace velor::report
