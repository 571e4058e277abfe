#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velor::reader {

struct SheetReadLimits {
    qint64 maxFileBytes = 0;
    qint64 maxPartBytes = 0;    // an .xlsx part once inflated
    qint64 maxPartElements = 0; // XML elements of one part
    int maxEntries = 0;         // entries of an .xlsx archive
    // Attributes of one element, their bytes, and the attribute bytes of a whole part. Qt's XML
    // reader takes time quadratic in the attributes of one element, so they are counted on the raw
    // bytes before it sees them.
    int maxElementAttributes = 0;
    qint64 maxElementAttributeBytes = 0;
    qint64 maxPartAttributeBytes = 0;

    static SheetReadLimits defaults(); // the capture settings
};

enum class SheetReadStatus {
    Read,        // the worksheet was found; `cells` holds the wanted cells that have a value
    NoSuchSheet, // the file is a workbook without a worksheet of that name
    Unreadable,  // missing, not a workbook, damaged, or beyond the limits
};

struct SheetCells {
    SheetReadStatus status = SheetReadStatus::Unreadable;
    QHash<QString, QString> cells; // "C2" -> the cell's value as text; empty cells are absent
    QString detail;                // why it could not be read (English, for logs and tests)
};

// Reads the cells `wanted` (references such as "C2", "Z3") of the worksheet named `sheet` (matched
// without regard to case, as spreadsheet programs do) from an .xlsx or .xls file. The format is
// told from the file's content, not its name. Numbers read as their shortest text ("1", "2.5"),
// booleans as "TRUE"/"FALSE". Never throws; damaged and oversized files come back Unreadable.
SheetCells readSheetCells(const QString& path, const QString& sheet, const QStringList& wanted,
                          const SheetReadLimits& limits = SheetReadLimits::defaults());

// "C2" -> (row 2, column 3); false when the text is not a cell reference.
bool parseCellReference(QStringView reference, int* row, int* column);
QString cellReference(int row, int column);

} // namespace velor::reader
