#pragma once

#include "widgetkit/services.h"
#include "widgetkit/unsaved_work.h"

#include <QString>
#include <functional>

namespace velor::capture {

// Asks before answers not stored yet would be dropped (the window closing, another examinee
// selected). `subject` names the answers as the question starts ("پاسخ هاي واردشده"), `code` is
// the examinee they were entered for.
inline bool mayLeaveUnsavedAnswers(const widgetkit::Services& services, const QString& subject, const QString& code,
                                   const std::function<bool()>& save)
{
    return widgetkit::mayLeaveUnsaved(*services.messages,
                                      (subject + QStringLiteral(" براي آزمودني با كد %1 هنوز ذخيره نشده است.\n"
                                                                "آيا پيش از ادامه ذخيره شوند؟"))
                                          .arg(code),
                                      save);
}

} // namespace velor::capture
