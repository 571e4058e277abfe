#pragma once

#include "capture/answer_set.h"
#include "common/messages.h"

#include <QString>

namespace velor {

struct InventoryContent;

namespace capture {

// Where an answer workbook keeps what is read: the worksheet name and the marker text in Z3 (the
// marker shows the workbook was made from the publisher's blank workbook); answers in C2..C176.
struct WorkbookLayout {
    QString sheet;
    QString marker;

    static WorkbookLayout fromContent(const InventoryContent& content);
    static WorkbookLayout installed(); // from the built-in content

    static constexpr int kFirstAnswerRow = 2; // item 1; item n is on row n + 1
    static QString markerCell() { return QStringLiteral("Z3"); }
    static QString answerCell(int item) { return QStringLiteral("C%1").arg(item + 1); }
};

struct WorkbookImport {
    enum class Outcome {
        Read,        // answers holds the 175 answers
        NoFile,      // no file was chosen ("Error A3")
        WrongMarker, // Z3 is not the marker ("Error A1")
        Unreadable,  // damaged, oversized, not a workbook, or no such worksheet ("Error A4")
    };
    Outcome outcome = Outcome::Unreadable;
    AnswerSet answers; // in the stored encoding; all unanswered unless Read
    QString detail;    // why it was not read (English, for logs and tests)

    bool ok() const { return outcome == Outcome::Read; }
    // The message the file window shows for this outcome.
    Message message() const;
};

// Writes the blank answer workbook that clinics hand to examinees: the named worksheet, right to
// left, item numbers and texts beside an empty answer column C, the marker in Z3 and instructions.
// The file appears whole or not at all. On failure, `error` says why in Persian.
bool writeBlankWorkbook(const QString& path, const InventoryContent& content, QString* error);

} // namespace capture
} // namespace velor
