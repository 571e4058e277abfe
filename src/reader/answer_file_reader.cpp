// Reading an answer file from outside: part of the reader library, never linked into the program's
// own process.
#include "reader/answer_file_reader.h"

#include "storage/answer_file_rows.h"
#include "storage/database.h"
#include "storage/file_vetting.h"

namespace velor::reader {

// Vets the path before opening it as a database, then fills one result along the way: a failed
// step returns early with a Persian reason, and ok is set only once the answers have been read.
capture::AnswerFileRead readAnswerFile(const QString& path)
{
    capture::AnswerFileRead result;
    const QString problem = vetting::sqliteFileProblem(path, vetting::Expected::AnswerFile);
    if (!problem.isEmpty()) {
        result.reason = QStringLiteral("فايل انتخاب شده فايل پاسخ آزمودني نيست: ") + problem;
        return result;
    }
    QString error;
    int invalidItem = 0;
    auto file = Database::openReadOnly(path, &error);
    // The order matters: a file that did not open is never dereferenced.
    if (!file || !readFirstAnswerRows(*file, &result.answers, &error, &invalidItem)) {
        // A failed open leaves invalidItem at 0 and gives the general message; 7 would give the
        // text for item 7.
        result.reason = invalidItem > 0
                            ? QStringLiteral("فايل انتخاب شده پذيرفته نشد: ") + answers::invalidAnswerText(invalidItem)
                            : QStringLiteral("پاسخ هاي فايل انتخاب شده خوانده نمي شود.");
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace velor::reader
