#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "storage/sql_dialect.h"

class QSqlError;
struct pg_conn;
struct pg_result;

namespace velor {

struct ServerSettings;

// One open database: a SQLite file of the program folder, or the clinic's PostgreSQL server that
// holds the examinee tables when server.ini names one. Each instance has its own connection, so
// windows and tools can hold several at once; a file is never created here (see Installer). A server
// connection that is let go idle is kept for the next instance with the same settings.
class Database {
public:
    // Opens an existing file. Fails, with a Persian message naming the file, when it is missing
    // or is not a database.
    static std::unique_ptr<Database> open(const QString& path, QString* error);
    // Loads Qt's SQLite driver, so that the first file opened need not wait for it. Touches no file;
    // safe on any thread.
    static void loadDriver();
    // Opens a file from outside for reading only, as immutable: nothing is written beside it and
    // no journal is played back. Vet its schema first (file_vetting.h).
    static std::unique_ptr<Database> openReadOnly(const QString& path, QString* error);
    // The connection URI that opens a file read-only and immutable, as openReadOnly() does.
    static QString readOnlyUri(const QString& path);
    // Creates a new, empty database file at path; used by the installer only.
    static std::unique_ptr<Database> create(const QString& path, QString* error);
    // Connects to a PostgreSQL server. Gives up after the settings' time limit instead of hanging,
    // with a Persian message naming the server. The password comes from the PostgreSQL client's own
    // sources (password file or PGPASSWORD), never from the program.
    static std::unique_ptr<Database> openServer(const ServerSettings& settings, QString* error);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The connection for a statement. On the server, a connection found broken outside a
    // transaction is opened again first, so the next save after a dropped line can succeed; inside
    // a transaction it is left broken, so nothing runs outside the transaction it belonged to.
    QSqlDatabase& handle();
    // The file's path; for the server, its description (user@host:port/database).
    const QString& path() const { return m_path; }

    // How this database's engine spells what differs (placeholders, row keys, quoting, joins).
    const SqlDialect& dialect() const { return *m_dialect; }
    bool isServer() const { return m_dialect->isServer(); }
    // The server's settings (empty for a file), for a second connection to the same database.
    const ServerSettings* serverSettings() const { return m_server.get(); }
    // The column that orders a table's rows as they were added and finds one row again.
    QString rowKey() const { return m_dialect->rowKey(); }

    // Attaches another SQLite file to this connection as schema `name` (made when missing), so one
    // transaction covers both files atomically. Outside a transaction only; true when already there.
    bool attach(const QString& path, const QString& name, QString* error);
    bool isAttached(const QString& name) const { return m_attached.contains(name); }

    bool hasTable(const QString& table);
    // The names of the tables and views, in lower case: one question for the whole schema, where
    // hasTable() reads each table's columns.
    QStringList tableNames();
    // Column names of a table as declared, in order; empty for an unknown table.
    QStringList columns(const QString& table);
    // The declared spelling of a column, matched without regard to case; empty when unknown.
    QString column(const QString& table, const QString& name);
    void forgetSchema() { m_columns.clear(); }

    // Runs one statement with bound values; false on error (see lastError()).
    bool exec(const QString& sql, const QVariantList& values = {});
    // Adds one row: columns and values in the same order. The new row's rowid goes to *rowid.
    bool insertRow(const QString& table, const QStringList& columns, const QVariantList& values,
                   qint64* rowid = nullptr);
    // Sets the columns of the row with this rowid; false on error, or when there is no such row.
    bool updateRow(const QString& table, qint64 rowid, const QStringList& columns, const QVariantList& values);

    // The server only: streams rows into a table with COPY, one round trip for the whole table
    // instead of one per row. `nextRows` appends rows to the buffer it is given, each made with
    // appendCopyField() and ended by '\n', and returns false when there are no more. Runs inside the
    // caller's transaction. False with lastError() on failure; *rows counts the rows sent.
    bool copyIn(const QString& table, const QStringList& columns, const std::function<bool(QByteArray&)>& nextRows,
                qint64* rows = nullptr);
    // One field of a COPY row: the text escaped, or NULL; a tab goes before every field but the first.
    static void appendCopyField(QByteArray& row, bool first, const QString* text);
    static void appendCopyField(QByteArray& row, bool first, QByteArrayView utf8);

    // Prefer a Transaction guard, which cannot leave a transaction open on an early return. On a
    // file it takes the write lock at once, waiting for another writer as long as the busy timeout.
    bool transaction();
    bool commit();
    bool rollback();

    QString lastError() const { return m_lastError; }
    void setLastError(const QString& error, const QString& code = QString())
    {
        m_lastError = error;
        m_lastErrorCode = code;
    }
    // The server's SQLSTATE of the last failed statement (empty on SQLite or when there was none).
    QString lastErrorCode() const { return m_lastErrorCode; }
    // True when the last failure was a second row for a value the server keeps unique (an examinee
    // code another workstation has just registered).
    bool lastErrorWasDuplicate() const { return m_lastErrorCode == QLatin1String("23505"); }
    // True when the last failure named a table the server does not have.
    bool lastErrorWasMissingTable() const { return m_lastErrorCode == QLatin1String("42P01"); }
    // True between transaction() and commit() or rollback(): a failed statement would end the
    // transaction on the server, so nothing that may fail on purpose runs then.
    bool inTransaction() const { return m_inTransaction; }
    // True when the server's connection is gone (dropped line, server stopped, backend killed).
    bool connectionLost() const;
    // The failure for the user: on a lost server connection a Persian message naming the server,
    // otherwise lastError().
    QString failureText() const;

    // How long a statement on a file waits for a lock another connection holds (batch scoring in
    // velor-cli, a second window) before it fails with busyText(). The same on every connection.
    static constexpr int kBusyTimeoutMs = 10000;
    // Another wait for this connection; tests use short ones.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // Called once whenever a statement starts waiting for a lock, on the waiting thread; the
    // windows show a busy cursor. Set once at start-up.
    static void setLockWaitHook(void (*hook)());
    // The Persian message of a file still locked by another connection after the wait.
    static QString busyText(const QString& path, int milliseconds);

private:
    Database(QString path, QString connection, bool readOnly = false);
    // On the server: a new connection, or the idle one of that name left by an earlier Database.
    Database(const ServerSettings& settings, const QString& idleConnection);
    bool configure(QString* error);
    bool connectServer(QString* error);
    // Leaves a sound, idle server connection for the next openServer() instead of closing it.
    bool keepServerConnection();

    QString m_path;
    QString m_connection;
    bool m_readOnly = false;
    const SqlDialect* m_dialect = &SqlDialect::file();
    std::unique_ptr<ServerSettings> m_server;
    bool m_inTransaction = false;
    QSqlDatabase m_db;
    QHash<QString, QStringList> m_columns;
    QStringList m_attached;
    QString m_lastError;
    QString m_lastErrorCode;
    int m_busyTimeoutMs = kBusyTimeoutMs;
    qint64 m_waitStarted = 0; // when the current wait for a lock began (steady clock, ms)
    void noteError(const QSqlError& error);
    bool isBusy(const QSqlError& error) const;
    static int waitForLock(void* database, int attempts);
};

// The whole result of one statement on the server, read straight from the client library: the
// examinee scan reads a hundred thousand rows of 186 texts, and a QVariant per value would cost
// more than the scoring.
class ServerResult {
public:
    ServerResult(Database& server, const QString& sql);
    // With text values for $1, $2 ...: prepared, bound and run in one round trip.
    ServerResult(Database& server, const QString& sql, const QStringList& values);
    // Starts a statement without waiting for it, so the server works while the program does; until
    // its result is taken with ServerResult(server, ServerResult::Sent) nothing else may use the
    // connection. False, with the database's lastError(), when it could not be sent.
    static bool send(Database& server, const QString& sql);
    enum SentTag { Sent };
    ServerResult(Database& server, SentTag);
    ~ServerResult();
    ServerResult(const ServerResult&) = delete;
    ServerResult& operator=(const ServerResult&) = delete;

    bool ok() const { return m_ok; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // The value's bytes as the server sent them (UTF-8 text).
    QByteArrayView bytes(int row, int column) const;

private:
    // ok() from the result, and the server's words and SQLSTATE as the database's last error if not.
    void takeOutcome(Database& server, ::pg_conn* conn);

    ::pg_result* m_result = nullptr;
    bool m_ok = false;
};

// A transaction that rolls back unless it was committed: every write of several rows goes through
// one, so a failed statement or an early return leaves the file as it was.
//
//     Transaction transaction(db);
//     if (!transaction.isOpen() || !writeA() || !writeB() || !transaction.commit())
//         return fail(db.lastError()); // rolled back here, whatever was written
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the transaction could not be begun (see the database's lastError()).
    bool isOpen() const { return m_open; }
    // Stores the work; false (and rolled back when the guard goes) when the commit fails.
    bool commit();

private:
    Database& m_db;
    bool m_open = false;
};

// Double quotes around an identifier, so "1", "Group" and "Date" name columns.
QString quoteIdentifier(const QString& name);

// A view on one table: the operations every window works with. Rows are visited in table order
// (the order they were added); a filter selects rows whose field equals a text exactly.
class TableView {
public:
    TableView(Database& db, QString table);

    const QString& table() const { return m_table; }

    // Drops the filter and any row added and not committed; the current row becomes the first.
    bool reread();
    // Keeps the rows whose field equals value as text (so "007" is not "7"); the current row
    // becomes the first match. The filter stays until replaced or re-read.
    bool filter(const QString& field, const QString& value);
    void clearFilter() { m_filterField.clear(); }

    // Rows the view shows (after the filter).
    qint64 count();
    bool hasRow() const { return m_hasRow; }
    bool moveFirst();
    bool moveLast();
    bool moveNext();

    // Starts a new row; it becomes the current row and is stored by commit().
    void addNew();
    bool isNewRow() const { return m_isNew; }

    QVariant value(const QString& field) const;
    // The field as text; NULL reads as the empty text.
    QString text(const QString& field) const;
    // False when the table has no such field or there is no current row.
    bool setValue(const QString& field, const QVariant& value);
    // Stores the current row's changes (inserting a new row).
    bool commit();
    // Deletes the current row; the view then has no current row until it moves.
    bool remove();

    QString lastError() const { return m_lastError; }

private:
    bool load(const QString& order, std::optional<qint64> afterRowid, bool descending);
    QString whereClause(QVariantList& values) const;
    int indexOf(const QString& field) const;

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    QString m_filterField;
    QString m_filterValue;
    bool m_hasRow = false;
    bool m_isNew = false;
    qint64 m_rowid = 0;
    std::vector<QVariant> m_values;
    std::vector<bool> m_dirty;
    QString m_lastError;
};

} // namespace velor
