#pragma once

#include "storage/answer_encoding.h"

#include <QString>

namespace velor {

class Database;

// The first row (in table order) of the Answer and B2 tables of an open answer file or staging
// file; a table without rows reads as unanswered. NULL reads as the empty text. A value that is
// not a stored answer ("2", "1" or empty text) fails the read, with *invalidItem set to its item.
bool readFirstAnswerRows(Database& file, AnswerSet* answers, QString* error, int* invalidItem = nullptr);

} // namespace velor
