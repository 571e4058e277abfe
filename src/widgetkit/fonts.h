#pragma once

#include <QString>

namespace velor::widgetkit {

// Loads the bundled Vazirmatn faces and makes them the application font. Returns the family that
// is in use (the platform's own font when the bundled one could not be loaded).
QString installApplicationFont(int pointSize = 10);

} // namespace velor::widgetkit
