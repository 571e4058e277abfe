#pragma once

#include <QString>

class QWidget;

namespace velor::widgetkit {

// Reads the current skin number from skin/skin.txt and applies that skin file to the window.
// False when either file cannot be read; the window then keeps the look it has.
bool applyCurrentSkin(QWidget* window, const QString& folder);
// Applies skin file `number` to the window; false (and no change) when it cannot be read.
bool applySkin(QWidget* window, const QString& folder, const QString& number);

} // namespace velor::widgetkit
