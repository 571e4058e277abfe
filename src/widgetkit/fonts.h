#pragma once

#include <QString>
#include <thread>

namespace velor::widgetkit {

// Loads the bundled Vazirmatn faces and makes them the application font. Returns the family that
// is in use (the platform's own font when the bundled one could not be loaded).
QString installApplicationFont(int pointSize = 10);

// Reads the system's font configuration (fontconfig) on a thread of its own while the application
// object is being made: the first text drawn needs it, and reading it costs about as much as the
// rest of the start-up before the window shows. Call wait() before anything uses a font.
class FontConfigReader {
public:
    FontConfigReader();
    ~FontConfigReader() { wait(); }
    void wait();

private:
    std::thread m_thread;
};

} // namespace velor::widgetkit
