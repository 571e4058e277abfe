#pragma once

#include "storage/database.h"
#include "storage/schema.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace velor {

// A program folder as checked: its problems, and the database files that opened with every table
// in place, still open, so that the start-up opens each file once.
struct CheckedInstallation {
    QStringList problems;
    std::map<DbFile, std::unique_ptr<Database>> databases;

    // Hands over an open database; null when the file had a problem.
    std::unique_ptr<Database> take(DbFile file);
};

// What keeps a program folder from starting: a database file that is missing, unreadable or
// lacks one of its tables, or a missing skin list. Each problem is a Persian sentence naming
// the file. No problems when the folder is complete.
CheckedInstallation checkInstallation(const QString& folder);
QStringList installationProblems(const QString& folder);

} // namespace velor
