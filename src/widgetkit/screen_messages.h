#pragma once

#include "common/messages.h"

namespace velor::widgetkit {

// Shows messages as message boxes owned by the active window. A box with an armed timer closes
// itself when the timer fires, but only if its caption is exactly "پيام"; every other box waits.
class ScreenMessages : public MessageSink {
public:
    MessageAnswer show(const Message& message) override;

    // The timer's routine: closes the open top-level dialogs captioned exactly "پيام" and leaves
    // every other box alone. Returns how many it closed.
    static int closeSelfClosingBoxes();
};

} // namespace velor::widgetkit
