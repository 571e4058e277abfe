#pragma once

namespace velor::widgetkit {

// Makes Qt's own dialogs (input, file, print dialogs and standard buttons) speak Persian, from
// Qt's translation catalogue. False when the catalogue is not installed; they then stay English.
bool installQtTranslations();

} // namespace velor::widgetkit
