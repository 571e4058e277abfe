#pragma once

#include <QString>
#include <QStringList>

namespace velor {

// What keeps a program folder from starting: a database file that is missing, unreadable or
// lacks one of its tables, or a missing skin list. Each problem is a Persian sentence naming
// the file. Empty when the folder is complete.
QStringList installationProblems(const QString& folder);

} // namespace velor
