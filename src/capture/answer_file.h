#pragma once

#include "capture/answer_set.h"
#include "common/messages.h"

#include <QString>
#include <functional>

namespace velor {

class Database;

namespace capture {

// Examinee answer files ("*.VELOR") are SQLite databases written by the examinee-side program:
// table Answer with fields "1".."100" and table B2 with fields "101".."175", answers in the stored
// encoding. The last one loaded is kept as the staging file Logo.skn of the program folder.

struct AnswerFileRead {
    bool ok = false;
    QString reason;    // Persian, why the file was refused
    AnswerSet answers; // the first rows, when ok
};

using AnswerFileReader = std::function<AnswerFileRead(const QString& path)>;

struct AnswerFileLoad {
    bool ok = false;
    QString reason;    // Persian, why the file was refused
    AnswerSet answers; // what was read, when ok
    Message message() const;
};

// Checks that `chosen` is an answer file and puts a copy of it in place of Logo.skn. The copy is
// made in the program folder and read there by `read` (the isolated reader; tests may pass the
// reader library's function), then
// renamed over Logo.skn, so a refused or failed load leaves Logo.skn exactly as it was. No
// connection to Logo.skn may be open meanwhile.
AnswerFileLoad loadAnswerFile(const QString& programFolder, const QString& chosen, const AnswerFileReader& read);

// The same for the staging file Logo.skn of the program folder; the file is closed again.
bool readStagingAnswers(const QString& programFolder, AnswerSet* answers, QString* error);

} // namespace capture
} // namespace velor
