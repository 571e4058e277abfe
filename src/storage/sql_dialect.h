#pragma once

#include <QString>
#include <QStringList>

namespace velor {

struct TableSchema;

// What the SQL of the stores spells differently on the two engines, the program folder's SQLite files
// and the clinic's PostgreSQL server. Each database is given its dialect once, when it opens
// (Database::dialect()); the stores ask the dialect instead of asking which engine they are on.
// Where the two engines differ in how the work is done, not only in how it is spelled (the scan's
// cursor, COPY, locking a row for the rest of a transaction, the kept count), the stores still ask
// Database::isServer().
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The dialect of the program folder's files and of the clinic's server.
    static const SqlDialect& file();
    static const SqlDialect& server();

    virtual bool isServer() const = 0;

    // The mark of the n-th bound value (from 1) in a statement sent straight through the engine's own
    // client library: "?" on SQLite, "$n" on the server. Qt's driver takes "?" on both.
    virtual QString placeholder(int number) const = 0;
    // The column that orders a table's rows as they were added and finds one row again: SQLite's
    // rowid, the server's "ID".
    virtual QString rowKey() const = 0;
    // What an insert appends to hand back the new row's key; empty where the driver gives it anyway.
    virtual QString returningKey() const = 0;
    // A column the statement needs to exist: quoted where the engine keeps mixed-case names only when
    // quoted (the server), bare where a quoted unknown name would silently read as a text (SQLite).
    virtual QString existingColumn(const QString& name) const = 0;
    // IDE i joined with the first Answer row a and the first B2 row b of the same code.
    virtual QString firstRowJoin() const = 0;

    // The names of the tables and views; the columns of one table, in order (bound value: its name).
    virtual QString tableNamesQuery() const = 0;
    virtual QString columnNamesQuery() const = 0;

    // CREATE TABLE and CREATE INDEX statements of a table of the program's schema.
    virtual QString createTable(const TableSchema& table) const = 0;
    virtual QStringList createIndexes(const TableSchema& table) const = 0;
};

} // namespace velor
