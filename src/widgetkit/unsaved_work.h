#pragma once

#include "common/messages.h"

#include <QString>
#include <functional>

namespace velor::widgetkit {

// The one question asked before work not stored yet would be dropped (a window closing, another
// examinee chosen, a save that failed): save it, let it go, or go back to it. Going back is the
// default, so Enter or Esc pressed by habit keeps the work. True when `save` stored it or the user
// let it go; false keeps everything as it is.
inline bool mayLeaveUnsaved(MessageSink& messages, const QString& question, const std::function<bool()>& save)
{
    switch (messages.show(Message::unsavedWork(question))) {
    case MessageAnswer::Save:
        return save();
    case MessageAnswer::Discard:
        return true;
    default:
        return false;
    }
}

} // namespace velor::widgetkit
