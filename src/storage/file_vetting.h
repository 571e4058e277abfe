#pragma once

#include "storage/schema.h"

#include <QFileDevice>
#include <QString>

namespace velor::vetting {

// What an SQLite file from outside must be before anything reads its data.
enum class Expected {
    AnswerFile,   // an examinee answer file: Answer with items 1..100, B2 with items 101..175
    MainDatabase, // a backup of DBVELOR.mdb: every table of the main database, exactly
};

// Why the SQLite file at path may not be read, as a short Persian phrase naming what is wrong;
// empty when it may. The schema is vetted first (exactly the expected tables and columns with
// their types; no generated or hidden columns, views, triggers, virtual tables or expression
// indexes), and only a file that passes gets its quick check. The file is opened read-only and
// as immutable, so nothing is written beside it and no journal is played back.
QString sqliteFileProblem(const QString& path, Expected expected);

// The vetting alone, without the quick check (for fuzzing and for callers that check later).
QString schemaProblem(const QString& path, Expected expected);

// Why an open SQLite file from outside is longer than the database its header describes (a valid
// database followed by gigabytes of zeros, or a sparse file), as a short Persian phrase; empty when
// it is not, or when the header does not say. Reads the first 100 bytes and goes back to the start,
// so a copy can be refused before a byte of it is written.
QString trailingBytesProblem(QFileDevice& file);

} // namespace velor::vetting
