#pragma once

#include "capture/answer_file.h"
#include "capture/answer_set.h"
#include "capture/answer_workbook.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace velor::isolation {

// The four kinds of file that reach the program from outside, each read in a reader process of
// its own: an answer workbook (.xlsx or .xls), an examinee answer file, and a backup to restore.
enum class FileKind { Workbook, AnswerFile, Backup };

QString kindName(FileKind kind); // "workbook", "answer-file", "backup"
bool kindFromName(const QString& name, FileKind* kind);
// The kind a file is, told from its first bytes and then its name; false when it is none of them.
bool guessKind(const QString& path, FileKind* kind);

// What a reader process hands back: a small message, JSON on its standard output.
struct ReadResult {
    enum class Outcome {
        Read,        // answers holds the 175 answers (workbooks, answer files); a backup passed
        WrongMarker, // a workbook whose Z3 is not the marker
        Refused,     // the file is not what it should be; reason says why
        Failed,      // the reader crashed, hit a limit, hung, was cancelled or said nothing sensible
    };
    Outcome outcome = Outcome::Failed;
    capture::AnswerSet answers; // stored encoding
    QString reason;             // Persian, for the user
    QString detail;             // English, for logs and tests

    bool ok() const { return outcome == Outcome::Read; }
    QByteArray toJson() const;
    // False when the bytes are not a complete result of the expected shape.
    static bool fromJson(const QByteArray& json, ReadResult* result);
};

// Limits a reader process runs under.
struct ReaderLimits {
    int cpuSeconds = 0;
    int wallMilliseconds = 0;
    qint64 memoryBytes = 0;
    qint64 outputBytes = 0; // what the parent accepts on the reader's standard output

    static ReaderLimits forKind(FileKind kind);
};

// What a reader's verdict means to each importer.
capture::WorkbookImport toWorkbookImport(const ReadResult& result);
capture::AnswerFileRead toAnswerFileRead(const ReadResult& result);
QString toBackupReason(const ReadResult& result); // empty: the backup may be restored

} // namespace velor::isolation
