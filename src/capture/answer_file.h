#pragma once

#include "capture/answer_set.h"
#include "common/messages.h"

#include <QString>

namespace velor {

class Database;

namespace capture {

// Examinee answer files ("*.VELOR") are SQLite databases written by the examinee-side program:
// table Answer with fields "1".."100" and table B2 with fields "101".."175", answers in the stored
// encoding. The last one loaded is kept as the staging file Logo.skn of the program folder.

struct AnswerFileLoad {
    bool ok = false;
    QString reason; // Persian, why the file was refused
    Message message() const;
};

// Checks that `chosen` is an answer file (a sound SQLite database with both tables and all their
// item fields, whose first rows can be read) and puts a copy of it in place of Logo.skn. The check
// runs on a copy made in the program folder, which is then renamed over Logo.skn, so a refused or
// failed load leaves Logo.skn exactly as it was. No connection to Logo.skn may be open meanwhile.
AnswerFileLoad loadAnswerFile(const QString& programFolder, const QString& chosen);

// The first row (in table order) of the Answer and B2 tables of an open answer file or staging
// file; a table without rows reads as unanswered. NULL reads as the empty text.
bool readFirstAnswerRows(Database& file, AnswerSet* answers, QString* error);

// The same for the staging file Logo.skn of the program folder; the file is closed again.
bool readStagingAnswers(const QString& programFolder, AnswerSet* answers, QString* error);

} // namespace capture
} // namespace velor
