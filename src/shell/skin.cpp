/*
 * Puts a skin's style sheet on a window, and leaves the window as it was when the sheet or the
 * current skin number cannot be read.
 */
#include "shell/skin.h"

#include "shell/shell_rules.h"

#include <QWidget>

namespace velor::shell {

bool applySkin(QWidget* window, const QString& folder, const QString& number)
{
    bool ok = false;
    const QString sheet = readSkinSheet(folder, number, &ok);
    if (!ok)
        return false;
    window->setStyleSheet(sheet);
    window->setProperty("velorSkin", number);
    return true;
}

bool applyCurrentSkin(QWidget* window, const QString& folder)
{
    bool ok = false;
    const QString number = readSkinNumber(folder, &ok);
    // No sheet is looked up unless the number was read.
    return ok && applySkin(window, folder, number);
}

} // namespace velor::shell
