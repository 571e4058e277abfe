#include "widgetkit/skin.h"

#include "storage/skin_files.h"

#include <QWidget>

namespace velor::widgetkit {

namespace {

// Layout, not colour, so the windows add it to every skin: a panel's title starts where a Persian
// line starts. Qt mirrors style-sheet positions in a right-to-left window, so "left" lands right.
const QString kLayoutRules =
    QStringLiteral("\n/* window layout */\nQGroupBox::title { subcontrol-position: top left; }\n");

} // namespace

bool applySkin(QWidget* window, const QString& folder, const QString& number)
{
    bool ok = false;
    const QString sheet = readSkinSheet(folder, number, &ok);
    if (!ok)
        return false;
    window->setStyleSheet(sheet + kLayoutRules);
    window->setProperty("velorSkin", number);
    return true;
}

bool applyCurrentSkin(QWidget* window, const QString& folder)
{
    bool ok = false;
    const QString number = readSkinNumber(folder, &ok);
    return ok && applySkin(window, folder, number);
}

} // namespace velor::widgetkit
