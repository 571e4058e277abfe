#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace velor {

class Database;

// What a move of the examinees to the server copied: rows per table, in the tables' order.
struct MigrationReport {
    QList<QPair<QString, qint64>> rows;
};

// Copies every row of the examinee tables (IDE, Answer, B2, nahaee) of the folder's main file into
// the server's tables, keeping each row's key so the order of registration stays. The server's
// examinee tables must exist and be empty. All in one transaction, which commits only after the
// server's rows have been read back and match the file's: the same count per table and the same
// digest for every row. The local file is only read. On failure nothing stays on the server and
// *error says why, in Persian.
bool migrateToServer(Database& local, Database& server, MigrationReport* report, QString* error);

// A digest of every row of one examinee table (key and every column the file and the server
// share, NULL told apart from empty text), in key order: equal lists mean equal tables.
QList<QByteArray> rowDigests(Database& db, const QString& table, const QStringList& columns, QString* error);

} // namespace velor
