/*
 * Takes the worksheet name and marker from the content, and turns the outcome of an import into
 * the message for it.
 */
#include "capture/answer_workbook.h"

#include "capture/capture_messages.h"
#include "content/inventory_content.h"

namespace velor::capture {

WorkbookLayout WorkbookLayout::fromContent(const InventoryContent& content)
{
    return {content.workbookSheet, content.workbookMarker};
}

WorkbookLayout WorkbookLayout::installed()
{
    return fromContent(InventoryContent::builtIn());
}

Message WorkbookImport::message() const
{
    switch (outcome) {
    case Outcome::Read:
        return messages::workbookRead();
    case Outcome::NoFile:
        return messages::noWorkbookChosen();
    case Outcome::WrongMarker:
        return messages::wrongMarker();
    // Leaves the switch for the return below it, which also covers a value outside the enum.
    case Outcome::Unreadable:
        break;
    }
    return messages::unreadableWorkbook();
}

} // namespace velor::capture
