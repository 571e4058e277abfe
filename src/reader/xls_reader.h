#pragma once

#include "reader/sheet_reader.h"

#include <QByteArray>

namespace velor::reader {

// Reads the cells `wanted` of the worksheet named `sheet` from the bytes of a legacy .xls workbook
// (BIFF8 records in the "Workbook" stream of a compound file). Every offset, sector index, chain
// and count in the file is checked before use; whatever does not hold comes back Unreadable with
// the reason in `detail`. Numbers come back as their shortest text, booleans as "TRUE"/"FALSE",
// formulas as their cached value.
SheetCells readXlsCells(const QByteArray& file, const QString& sheet, const QStringList& wanted);

} // namespace velor::reader
