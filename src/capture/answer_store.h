#pragma once

#include "capture/answer_set.h"

#include <QString>

namespace velor {

class Database;

namespace capture {

// Makes sure the examinee has an Answer row and a B2 row in the main database, adding a missing
// one that holds only the code (the answer-sheet window, the test window and the file window do
// this when an examinee is selected). Rows are found by exact code text. One transaction.
bool ensureAnswerRows(Database& main, const QString& code, QString* error = nullptr);

// Writes all 175 answers of an examinee in one transaction: items 1-100 into the first Answer row
// of the code, 101-175 into its first B2 row, each trimmed of blanks at either end; every field is
// written, so an empty answer clears the item. A missing row is added first, holding only the
// code. All or nothing: on failure nothing changes and `error` says why.
bool storeAnswers(Database& main, const QString& code, const AnswerSet& answers, QString* error = nullptr);

} // namespace capture
} // namespace velor
