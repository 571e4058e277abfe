#pragma once

#include "common/messages.h"
#include "widgetkit/services.h"

#include <QString>
#include <functional>

namespace velor::capture {

// Asks before answers not stored yet would be dropped (the window closing, another examinee
// selected): save them, let them go, or go back to them. `subject` names the answers as the
// question starts ("پاسخ هاي واردشده"), `code` is the examinee they were entered for. True when
// `save` stored them or the user let them go; false keeps everything as it is.
inline bool mayLeaveUnsavedAnswers(const widgetkit::Services& services, const QString& subject, const QString& code,
                                   const std::function<bool()>& save)
{
    const MessageAnswer answer = services.messages->show(
        Message::unsavedWork((subject + QStringLiteral(" براي آزمودني با كد %1 هنوز ذخيره نشده است.\n"
                                                       "آيا پيش از ادامه ذخيره شوند؟"))
                                 .arg(code)));
    switch (answer) {
    case MessageAnswer::Save:
        return save();
    case MessageAnswer::Discard:
        return true;
    default:
        return false;
    }
}

} // namespace velor::capture
