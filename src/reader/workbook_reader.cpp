// Reading an answer workbook: part of the reader library, never linked into the program's own
// process (a parser fault on a hostile file must cost only the reader process).
#include "reader/workbook_reader.h"

namespace velor::reader {

using capture::WorkbookImport;
using capture::WorkbookLayout;

WorkbookImport readAnswerWorkbook(const QString& path, const WorkbookLayout& layout, const SheetReadLimits& limits)
{
    WorkbookImport result;
    if (path.isEmpty()) {
        result.outcome = WorkbookImport::Outcome::NoFile;
        result.detail = QStringLiteral("no file chosen");
        return result;
    }
    QStringList wanted{WorkbookLayout::markerCell()};
    for (int item = 1; item <= answers::kItemCount; ++item)
        wanted << WorkbookLayout::answerCell(item);

    const SheetCells sheet = readSheetCells(path, layout.sheet, wanted, limits);
    if (sheet.status != SheetReadStatus::Read) {
        result.outcome = WorkbookImport::Outcome::Unreadable;
        result.detail = sheet.detail;
        return result;
    }
    const QString marker = sheet.cells.value(WorkbookLayout::markerCell());
    if (marker != layout.marker) {
        result.outcome = WorkbookImport::Outcome::WrongMarker;
        result.detail = QStringLiteral("Z3 holds \"%1\"").arg(marker);
        return result;
    }
    for (int item = 1; item <= answers::kItemCount; ++item)
        result.answers[size_t(item - 1)] =
            answers::storedFromWorkbookValue(sheet.cells.value(WorkbookLayout::answerCell(item)));
    result.outcome = WorkbookImport::Outcome::Read;
    return result;
}

} // namespace velor::reader
