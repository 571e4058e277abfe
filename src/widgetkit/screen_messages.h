#pragma once

#include "common/messages.h"

class QWidget;

namespace velor::widgetkit {

// Shows messages as message boxes owned by the window that raised them, so each box wears that
// window's skin. A box with an armed timer closes itself when the timer fires, but only if its
// caption is exactly "پيام"; every other box waits.
class ScreenMessages : public MessageSink {
public:
    ScreenMessages();

    MessageAnswer show(const Message& message) override;

    // The window a box is owned by: the innermost modal window, else the program window the user
    // worked in last. A file or input dialog that has just closed is never the owner, so a box
    // raised right after one still belongs to the window that asked.
    static QWidget* ownerWindow();

    // The timer's routine: closes the open top-level dialogs captioned exactly "پيام" and leaves
    // every other box alone. Returns how many it closed.
    static int closeSelfClosingBoxes();
};

} // namespace velor::widgetkit
