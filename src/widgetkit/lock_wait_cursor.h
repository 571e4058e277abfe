#pragma once

namespace velor::widgetkit {

// While a statement waits for a database file another program holds (batch scoring in velor-cli),
// the windows show the busy cursor; it goes back as soon as the window's event loop runs again.
// Installed once, by the program's main().
void showBusyCursorWhileWaitingForLocks();

// What the program does when a wait begins; public for tests.
void lockWaitBegins();

} // namespace velor::widgetkit
