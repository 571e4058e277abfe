#pragma once

#include "storage/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velor {

// The database files of a program folder.
enum class DbFile { Main, Settings, Norms, Library, Staging };

struct TableSchema {
    QString name;
    QString keyColumn;       // INTEGER PRIMARY KEY assigned by the database ("ID", or "id")
    QStringList textColumns; // every other column is TEXT …
    QStringList realColumns; // … except these, which must sort as numbers
    QStringList indexed;     // columns looked up by exact value
};

namespace schema {

QString fileName(DbFile file); // "DBVELOR.mdb", "velordd.adz", "dasm.skn", "Them.skn", "Logo.skn"
QList<DbFile> allFiles();
const QList<TableSchema>& tablesOf(DbFile file);
const TableSchema* table(DbFile file, const QString& name);

// The statements that create a table and its lookup indexes. On the server the key is an identity
// column, every index also carries "ID" (lookups sort by a column, then in table order), and IDE's
// Code is unique: two workstations cannot register one code.
QString createTableSql(const TableSchema& table, const SqlDialect& dialect = SqlDialect::file());
QStringList createIndexSql(const TableSchema& table, const SqlDialect& dialect = SqlDialect::file());

// The tables of the main database that hold examinees (IDE, Answer, B2, nahaee): the ones that live
// on the server when there is one. Item texts and the clinic's name stay in the folder's file.
QList<TableSchema> examineeTables();

// On the server only: a one-row table ("Rows") holding the number of rows of IDE, kept by IDE's
// triggers, because PostgreSQL has to read a whole index to count them (see installServerSchema).
inline constexpr char kKeptCountTable[] = "IDE_Count";

// Field names of the answer items of one table ("1".."100" or "101".."175").
QStringList itemColumns(int first, int last);

inline const QString kSkinFolder = QStringLiteral("skin");
inline const QString kSkinList = QStringLiteral("skin/skin.txt");
inline const QString kBackupFolder = QStringLiteral("Back");
inline const QString kLogoPicture = QStringLiteral("VELOR-Logo.jpg");
inline constexpr int kSkinCount = 48;

} // namespace schema
} // namespace velor
