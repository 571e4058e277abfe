#pragma once

#include <QString>
#include <memory>

namespace velor {

class Database;

// The database that holds the examinees (IDE, Answer, B2, nahaee): the clinic's server when the
// program folder's server.ini names one, otherwise the folder's own main database, DBVELOR.mdb.
// Item texts, norms, paragraphs and the workstation's settings stay in the folder's files either way.
// Fails with a Persian message naming the server or the file.
std::unique_ptr<Database> openExamineeDatabase(const QString& programFolder, QString* error);

// Only the server: nullptr with an empty error when the folder has no server.ini (the examinees are
// then in the main database file the caller has open for its item texts and clinic details);
// nullptr with a Persian message naming the server when it cannot be reached.
std::unique_ptr<Database> openExamineeServer(const QString& programFolder, QString* error);

// True when server.ini names a server (whether or not it can be reached).
bool examineesOnServer(const QString& programFolder);

} // namespace velor
