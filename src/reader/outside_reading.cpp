/*
 * Passes one outside file to the reader for its kind and folds the different results into a single
 * ReadResult. A path that is no regular file is refused first; after that each case sets the
 * outcome and whatever answers, detail or reason it has.
 */
#include "reader/outside_reading.h"

#include "backup/backup.h"
#include "capture/capture_settings.h"
#include "reader/answer_file_reader.h"
#include "reader/workbook_reader.h"
#include "storage/regular_file.h"

#include <QFileInfo>
#include <QStringList>

namespace velor::reader {

using isolation::FileKind;
using isolation::ReadResult;

namespace {

ReadResult refused(const QString& reason, const QString& detail = QString())
{
    ReadResult result;
    result.outcome = ReadResult::Outcome::Refused;
    result.reason = reason;
    result.detail = detail;
    return result;
}

} // namespace

ReadResult readOutsideFile(FileKind kind, const QString& path)
{
    const QFileInfo info(path);
    // Tested before the switch, so a path it objects to never reaches a reader.
    const QString irregular = notRegularFileReason(path);
    if (!irregular.isEmpty())
        return refused(QStringLiteral("فايل انتخاب شده %1.").arg(irregular), QStringLiteral("not a regular file"));

    ReadResult result;
    switch (kind) {
    case FileKind::Workbook: {
        const capture::WorkbookImport read = readAnswerWorkbook(path);
        // Copied for every workbook outcome, since none of them sets a reason.
        result.detail = read.detail;
        if (read.outcome == capture::WorkbookImport::Outcome::Read) {
            result.outcome = ReadResult::Outcome::Read;
            result.answers = read.answers;
        } else if (read.outcome == capture::WorkbookImport::Outcome::WrongMarker) {
            result.outcome = ReadResult::Outcome::WrongMarker;
        } else {
            result.outcome = ReadResult::Outcome::Refused;
        }
        return result;
    }
    case FileKind::AnswerFile: {
        // The size is tested before readAnswerFile is called, so an oversized file is never
        // parsed.
        if (info.size() > capture::settings::kMaxAnswerFileBytes)
            return refused(QStringLiteral("فايل انتخاب شده براي فايل پاسخ آزمودني بيش از اندازه بزرگ است."));
        const capture::AnswerFileRead read = readAnswerFile(path);
        if (!read.ok)
            return refused(read.reason);
        result.outcome = ReadResult::Outcome::Read;
        result.answers = read.answers;
        return result;
    }
    case FileKind::Backup: {
        const QString reason = backup::mainDatabaseReason(path);
        if (!reason.isEmpty())
            return refused(reason);
        // A backup is only judged: Read means no objection was found, and no answers are filled
        // in.
        result.outcome = ReadResult::Outcome::Read;
        return result;
    }
    }
    // Reached only when kind matches none of the three cases.
    return refused(QStringLiteral("نوع فايل شناخته نيست."));
}

} // namespace velor::reader
