#pragma once

#include "capture/answer_workbook.h"
#include "reader/sheet_reader.h"

namespace velor::reader {

// Reads an answer workbook (.xlsx or .xls). An empty path means the user chose no file. The cell
// values are recoded into the stored encoding: 1 gives "2" (yes), 2 gives "1" (no), anything else
// unanswered. Nothing is stored anywhere.
capture::WorkbookImport readAnswerWorkbook(const QString& path,
                                           const capture::WorkbookLayout& layout = capture::WorkbookLayout::installed(),
                                           const SheetReadLimits& limits = SheetReadLimits::defaults());

} // namespace velor::reader
