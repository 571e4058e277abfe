#pragma once

#include <QString>
#include <QStringList>

namespace velor {

class Database;

// Creates on the clinic's server whatever is missing of the examinee tables (IDE, Answer, B2,
// nahaee): tables, columns, the indexes the lookups need and the count of IDE's rows the server keeps
// (schema::kKeptCountTable, counted afresh on every run), all in one transaction. Nothing that
// exists is dropped or changed, so it can run again at any time. *created names what was made.
bool installServerSchema(Database& server, QStringList* created, QString* error);

// The examinee tables on the server, each with every column; a Persian description of what is
// missing otherwise (start-up refuses a server that was never set up).
QStringList serverSchemaProblems(Database& server);

} // namespace velor
