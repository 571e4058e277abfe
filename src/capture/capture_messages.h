#pragma once

#include "common/messages.h"

#include <QString>

// The messages of answer import, as the file window and the answer-sheet window show them. All of
// them wait for the user (none is a self-closing "پيام" box with a timer).
namespace velor::capture::messages {

// Answer workbooks.
Message workbookRead();       // the workbook was read and its marker matched
Message noWorkbookChosen();   // "Error A3": the file dialog was cancelled
Message wrongMarker();        // "Error A1": cell Z3 is not the workbook marker
Message unreadableWorkbook(); // "Error A4": unreadable, damaged, oversized, or the worksheet is missing

// Examinee answer files.
Message answerFileLoaded();
// The file was not taken; `reason` (Persian) says why and is shown under the standard text.
Message answerFileRefused(const QString& reason);

// Storing the 175 answers of an examinee.
Message answersStored();
Message answersNotStored(const QString& error);

} // namespace velor::capture::messages
