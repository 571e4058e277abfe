/*
 * Wraps one Qt SQL connection, to an SQLite file or to the server, and gives row-level access on
 * top of it. The factories build a Database and let configure() open and prove it, so a caller
 * gets either a usable connection or a null pointer with a message. Statements report failure by
 * returning false and leaving the reason in m_lastError, where a lock timeout gets wording of its
 * own. Transaction ties a rollback to scope. TableView keeps one current row in memory, found by
 * row key order, and writes back just the fields that were set.
 */
#include "storage/database.h"

#include "storage/server_settings.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <sqlite3.h>

namespace velor {

namespace {

QString nextConnectionName()
{
    // Qt keeps connections in one registry by name, and adding a name twice replaces the earlier
    // connection. The counter is atomic because connections are also opened on worker threads; the
    // first name is velor-0.
    static QAtomicInt counter;
    return QStringLiteral("velor-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString describe(const QSqlError& error)
{
    return error.text().trimmed();
}

// One hook for all connections of the process. It runs on whichever thread meets the lock, which
// need not be the window's thread.
void (*lockWaitHook)() = nullptr;

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // The driver hands out its handle inside a QVariant, so constData() points to the sqlite3
    // pointer and needs one more dereference. The type name check yields nullptr for a driver of
    // another kind.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

} // namespace

// Identifiers cannot be bound as values, so they are quoted into the text. An inner quote is
// doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Only registers and describes the connection; configure() opens it. The read-only form passes a
// URI, which SQLite parses only with the QSQLITE_OPEN_URI option set.
Database::Database(QString path, QString connection, bool readOnly)
    : m_path(std::move(path)), m_connection(std::move(connection)), m_readOnly(readOnly)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (m_readOnly) {
        m_db.setDatabaseName(readOnlyUri(m_path));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        m_db.setDatabaseName(m_path);
    }
}

Database::Database(const ServerSettings& settings, const QString& idleConnection)
    : m_path(settings.describe()), m_connection(idleConnection.isEmpty() ? nextConnectionName() : idleConnection),
      m_dialect(&SqlDialect::server()), m_server(std::make_unique<ServerSettings>(settings))
{
    // An idle connection is picked up by its registered name, and false keeps Qt from opening it
    // here. m_path holds the description of the settings, so messages can name the server where
    // they would name a file.
    m_db = idleConnection.isEmpty() ? QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection)
                                    : QSqlDatabase::database(m_connection, false);
}

Database::~Database()
{
    if (keepServerConnection())
        return;
    // Qt wants no QSqlDatabase copy left when a connection is removed, so m_db is closed and
    // emptied before removeDatabase(). A kept server connection skips all of this and stays
    // registered under its name.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void Database::loadDriver()
{
    const QString name = nextConnectionName();
    // The driver stays loaded when its connection goes.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

std::unique_ptr<Database> Database::open(const QString& path, QString* error)
{
    // SQLite creates a missing file when it opens one for writing, so a mistyped path would turn
    // into a new empty database without this check.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        if (error)
            *error = QStringLiteral("فايل پايگاه داده پيدا نشد: %1").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(path, nextConnectionName()));
    if (!db->configure(error))
        return nullptr;
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("فايل پايگاه داده پيدا نشد: %1").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(path, nextConnectionName(), true));
    if (!db->configure(error))
        return nullptr;
    db->exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    return db;
}

std::unique_ptr<Database> Database::create(const QString& path, QString* error)
{
    // The reverse check of open(): an existing file is refused, so creating never takes over a
    // database that is already there.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("فايل از قبل وجود دارد: %1").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(path, nextConnectionName()));
    if (!db->configure(error))
        return nullptr;
    return db;
}

bool Database::configure(QString* error)
{
    const QString unreadable =
        QStringLiteral("فايل پايگاه داده خوانده نمي شود: %1").arg(QDir::toNativeSeparators(m_path));
    if (!m_db.open()) {
        if (error)
            *error = unreadable + u'\n' + describe(m_db.lastError());
        return false;
    }
    // One wait for locks on every connection, through our own handler so the windows can show that
    // they are waiting.
    if (sqlite3* handle = sqliteHandle(m_db))
        sqlite3_busy_handler(handle, &Database::waitForLock, this);
    // SQLite opens anything lazily; reading the schema is what proves the file is a database.
    // DELETE journal and FULL sync: once closed, the main file alone is the whole database.
    QStringList statements{QStringLiteral("PRAGMA schema_version")};
    if (!m_readOnly)
        statements << QStringLiteral("PRAGMA journal_mode=DELETE") << QStringLiteral("PRAGMA synchronous=FULL");
    // The first statement that fails ends the opening, and its reason is added to the message. The
    // factory then drops the object, which closes the connection.
    for (const QString& sql : statements) {
        QSqlQuery query(m_db);
        if (!query.exec(sql)) {
            if (error)
                *error = unreadable + u'\n' + describe(query.lastError());
            return false;
        }
    }
    return true;
}

// The native code is kept for the server alone; on a file m_lastErrorCode is emptied, so no code
// of an earlier failure lingers.
void Database::noteError(const QSqlError& error)
{
    m_lastError = isBusy(error) ? busyText(m_path, m_busyTimeoutMs) : describe(error);
    m_lastErrorCode = isServer() ? error.nativeErrorCode() : QString();
}

bool Database::isBusy(const QSqlError& error) const
{
    if (isServer())
        return false;
    bool number = false;
    // SQLite packs the primary code into the low byte of an extended one: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xff = 5, which is SQLITE_BUSY. A code that is no number leaves number false
    // and does not count as busy.
    const int code = error.nativeErrorCode().toInt(&number) & 0xff; // the primary code of an extended one
    return number && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

void Database::setLockWaitHook(void (*hook)())
{
    lockWaitHook = hook;
}

// The wait is rounded up to whole seconds with a floor of one: 2500 ms gives (2500 + 999) / 1000 =
// 3, and 0 ms is shown as 1.
QString Database::busyText(const QString& path, int milliseconds)
{
    return QStringLiteral("پايگاه داده %1 در دست برنامه ديگري است (مثلا امتيازدهي گروهي) و پس از %2 ثانيه انتظار "
                          "آزاد نشد؛ اين كار ذخيره نشد. كمي بعد دوباره امتحان كنيد.")
        .arg(QDir::toNativeSeparators(path))
        .arg(qMax(1, (milliseconds + 999) / 1000));
}

// SQLite calls this each time a lock is refused, with the number of earlier calls for the same
// wait. Returning 1 makes it try again; returning 0 makes the statement fail as busy. The database
// pointer is the one given in configure(), so the object must outlive its connection.
int Database::waitForLock(void* database, int attempts)
{
    auto* self = static_cast<Database*>(database);
    const qint64 now = QDeadlineTimer::current().deadline();
    // Attempt 0 starts the clock and fires the hook, so the hook runs once per wait and not on
    // every retry.
    if (attempts == 0) {
        self->m_waitStarted = now;
        if (lockWaitHook)
            lockWaitHook();
    }
    const qint64 left = self->m_busyTimeoutMs - (now - self->m_waitStarted);
    if (left <= 0)
        return 0;
    // Sleeps at most 20 ms, and less near the end: with 1000 ms allowed and 990 gone it sleeps 10,
    // so the limit is not overrun by a full step.
    sqlite3_sleep(int(qMin<qint64>(left, 20)));
    return 1;
}

QString Database::failureText() const
{
    if (connectionLost())
        return QStringLiteral("ارتباط با سرور پايگاه داده %1 قطع شد و کار نيمه تمام ذخيره نشد؛ "
                              "پس از برقراري ارتباط دوباره ذخيره کنيد.")
            .arg(m_path);
    return m_lastError;
}

// Full encoding keeps a ? or # in a file name from being read as the start of the query or
// fragment. With immutable=1 SQLite takes no locks and looks for no changes, so the file must not
// be written while it is open this way.
QString Database::readOnlyUri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro&immutable=1");
}

// A name already attached succeeds at once, without comparing the path. Inside a transaction the
// attach is refused, as SQLite does not let the sync level change there. The DELETE journal
// matters for more than the file's shape: with rollback journals SQLite can commit the main and
// attached files as one, which WAL does not promise after a crash.
bool Database::attach(const QString& path, const QString& name, QString* error)
{
    if (m_attached.contains(name))
        return true;
    // The schema name is the program's own word, never outside text; the path is bound.
    const bool ok = !isServer() && !m_inTransaction &&
                    exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(name), {path}) &&
                    exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(name)) &&
                    exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(name));
    if (!ok) {
        if (error)
            *error =
                QStringLiteral("فايل پايگاه داده باز نمي شود: %1\n%2").arg(QDir::toNativeSeparators(path), m_lastError);
        return false;
    }
    m_attached << name;
    return true;
}

bool Database::hasTable(const QString& table)
{
    return !columns(table).isEmpty();
}

// Names come back in lower case, so callers must compare with lower-case names. A failed query
// gives an empty list.
QStringList Database::tableNames()
{
    QStringList names;
    QSqlQuery query(handle());
    query.prepare(m_dialect->tableNamesQuery());
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString().toLower();
    }
    return names;
}

QStringList Database::columns(const QString& table)
{
    // The lower-cased name is the cache key, so QUS and qus share one entry. A cached list is
    // returned as it stands, without another look at the schema.
    const QString key = table.toLower();
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return *it;
    QStringList names;
    QSqlQuery query(handle());
    query.prepare(m_dialect->columnNamesQuery());
    query.addBindValue(table);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    // An empty result is not cached: the table may be missing now and be created later, and
    // hasTable() must then find it.
    if (!names.isEmpty())
        m_columns.insert(key, names);
    return names;
}

// Gives the column's stored spelling for a name in any case. That matters once the name is quoted,
// because PostgreSQL compares quoted identifiers case by case. A null string means there is no
// such column.
QString Database::column(const QString& table, const QString& name)
{
    for (const QString& c : columns(table)) {
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return QString();
}

bool Database::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(handle());
    // The server prepares only queries, not CREATE or ALTER: a statement without values runs as is.
    if (values.isEmpty()) {
        if (!query.exec(sql)) {
            noteError(query.lastError());
            return false;
        }
        return true;
    }
    if (!query.prepare(sql)) {
        noteError(query.lastError());
        return false;
    }
    // Values fill the question marks by position, so their order must be that of the marks in the
    // statement.
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        noteError(query.lastError());
        return false;
    }
    return true;
}

bool Database::insertRow(const QString& table, const QStringList& columns, const QVariantList& values, qint64* rowid)
{
    QSqlQuery query(m_db);
    // The key clause is asked for only when the caller wants the key back.
    const QString returning = rowid ? m_dialect->returningKey() : QString();
    // An INSERT with an empty column list is not valid SQL, so a row with no set fields is made
    // from the table's defaults.
    if (columns.isEmpty()) {
        query.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)) + returning);
    } else {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteIdentifier(c);
        const QStringList marks(columns.size(), QStringLiteral("?"));
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteIdentifier(table), quoted.join(u','), marks.join(u',')) +
                      returning);
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        noteError(query.lastError());
        return false;
    }
    // Where the dialect has a returning clause, the new key arrives as a result row; otherwise the
    // driver's last insert id serves.
    if (rowid)
        *rowid =
            returning.isEmpty() ? query.lastInsertId().toLongLong() : (query.next() ? query.value(0).toLongLong() : 0);
    return true;
}

bool Database::updateRow(const QString& table, qint64 rowid, const QStringList& columns, const QVariantList& values)
{
    // Nothing to set counts as success, and no check is made that the row exists.
    if (columns.isEmpty())
        return true;
    QStringList assignments;
    for (const QString& c : columns)
        assignments << quoteIdentifier(c) + QStringLiteral(" = ?");
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(quoteIdentifier(table), assignments.join(QStringLiteral(", ")), rowKey()));
    for (const QVariant& v : values)
        query.addBindValue(v);
    // The key is bound last because its mark stands in the WHERE clause, behind the assignments.
    query.addBindValue(rowid);
    if (!query.exec()) {
        noteError(query.lastError());
        return false;
    }
    // An update that matches no row is no SQL error. Counting the rows turns it into a failure,
    // for instance when another connection has deleted the row meanwhile.
    if (query.numRowsAffected() != 1) {
        setLastError(QStringLiteral("no row %1 in %2").arg(rowid).arg(table));
        return false;
    }
    return true;
}

bool Database::transaction()
{
    // A deferred transaction that has read cannot wait for the write lock later: SQLite refuses it
    // at once while another connection writes. Taking the lock first waits like any statement.
    if (!isServer() && !m_readOnly) {
        if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        // Set only once the lock is held; attach() reads this flag to refuse work inside a
        // transaction.
        m_inTransaction = true;
        return true;
    }
    if (handle().transaction()) {
        m_inTransaction = true;
        return true;
    }
    noteError(m_db.lastError());
    return false;
}

bool Database::commit()
{
    // Whatever the outcome, the transaction is over: a failed commit has rolled back.
    m_inTransaction = false;
    if (m_db.commit())
        return true;
    // The driver can refuse a commit without giving any text, so a reason is supplied and the
    // caller does not show an empty message.
    noteError(m_db.lastError());
    if (m_lastError.isEmpty())
        m_lastError = QStringLiteral("the connection to %1 was lost before the commit").arg(m_path);
    return false;
}

bool Database::rollback()
{
    m_inTransaction = false;
    if (m_db.rollback())
        return true;
    noteError(m_db.lastError());
    return false;
}

// Beginning can fail, for example when the lock wait runs out. m_open is then false, commit()
// refuses and the destructor does nothing, so callers need to check isOpen() before writing.
Transaction::Transaction(Database& db) : m_db(db), m_open(db.transaction()) {}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    // m_open stays set after a failed commit, so the destructor still sends a rollback.
    if (!m_db.commit())
        return false;
    m_open = false;
    return true;
}

// ---------------------------------------------------------------------------

TableView::TableView(Database& db, QString table) : m_db(db), m_table(std::move(table))
{
    m_columns = m_db.columns(m_table);
    reread();
}

int TableView::indexOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Adds the filter value to values as it writes the mark, so it must run before any later condition
// binds its own value.
QString TableView::whereClause(QVariantList& values) const
{
    if (m_filterField.isEmpty())
        return QString();
    values << m_filterValue;
    return QStringLiteral(" WHERE %1 = ?").arg(quoteIdentifier(m_filterField));
}

bool TableView::load(const QString& order, std::optional<qint64> afterRowid, bool descending)
{
    // The old row is dropped before the query runs, so after a failure there is no current row.
    // True with m_hasRow false means the query worked and found nothing.
    m_hasRow = false;
    m_isNew = false;
    m_values.assign(size_t(m_columns.size()), QVariant());
    m_dirty.assign(size_t(m_columns.size()), false);
    if (m_columns.isEmpty()) {
        m_lastError = QStringLiteral("no such table: %1").arg(m_table);
        return false;
    }
    QVariantList values;
    QString where = whereClause(values);
    if (afterRowid) {
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where += m_db.rowKey() + (descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
        // With a filter and a start row the clause reads WHERE field = ? AND key > ?, bound in
        // that order. Going up from key 7 when 8 was deleted finds 9, since the comparison needs
        // no unbroken keys.
        values << *afterRowid;
    }
    QSqlQuery query(m_db.handle());
    query.setForwardOnly(true);
    // The key is selected ahead of the star, so column i of the table sits at result position i +
    // 1. This counts on m_columns having the table's own column order.
    query.prepare(QStringLiteral("SELECT %1, * FROM %2%3 ORDER BY %1 %4 LIMIT 1")
                      .arg(m_db.rowKey(), quoteIdentifier(m_table), where, order));
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    if (!query.next())
        return true;
    m_rowid = query.value(0).toLongLong();
    for (int i = 0; i < m_columns.size(); ++i)
        m_values[size_t(i)] = query.value(i + 1);
    m_hasRow = true;
    return true;
}

// Drops the filter as well as the position and goes back to the first row of the whole table.
bool TableView::reread()
{
    m_columns = m_db.columns(m_table);
    m_filterField.clear();
    m_filterValue.clear();
    return load(QStringLiteral("ASC"), std::nullopt, false);
}

bool TableView::filter(const QString& field, const QString& value)
{
    const int index = indexOf(field);
    if (index < 0) {
        m_lastError = QStringLiteral("no such field: %1").arg(field);
        m_hasRow = false;
        return false;
    }
    // The stored spelling is kept, not the caller's, since it will be quoted. The filter then also
    // governs count() and the moves until reread() or another filter.
    m_filterField = m_columns[index];
    m_filterValue = value;
    return load(QStringLiteral("ASC"), std::nullopt, false);
}

// Counts under the current filter without touching the current row. A failed query also gives 0,
// with the reason in m_lastError.
qint64 TableView::count()
{
    QVariantList values;
    const QString where = whereClause(values);
    QSqlQuery query(m_db.handle());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(quoteIdentifier(m_table), where));
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next()) {
        m_lastError = query.lastError().text();
        return 0;
    }
    return query.value(0).toLongLong();
}

bool TableView::moveFirst()
{
    return load(QStringLiteral("ASC"), std::nullopt, false);
}

bool TableView::moveLast()
{
    return load(QStringLiteral("DESC"), std::nullopt, true);
}

bool TableView::moveNext()
{
    // A new row has no key yet, so there is no place to go on from.
    if (!m_hasRow || m_isNew)
        return false;
    const qint64 from = m_rowid;
    if (!load(QStringLiteral("ASC"), from, false))
        return false;
    // Stepping past the last row leaves no current row, so a loop over moveNext() ends with
    // nothing to edit.
    return m_hasRow;
}

// Prepares an empty row in memory; the table is unchanged until commit(), and moving away before
// that discards it.
void TableView::addNew()
{
    m_values.assign(size_t(m_columns.size()), QVariant());
    m_dirty.assign(size_t(m_columns.size()), false);
    m_hasRow = true;
    m_isNew = true;
    m_rowid = 0;
}

QVariant TableView::value(const QString& field) const
{
    const int index = indexOf(field);
    if (!m_hasRow || index < 0)
        return QVariant();
    return m_values[size_t(index)];
}

QString TableView::text(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

bool TableView::setValue(const QString& field, const QVariant& value)
{
    const int index = indexOf(field);
    if (!m_hasRow || index < 0) {
        m_lastError = QStringLiteral("no current row or no such field: %1").arg(field);
        return false;
    }
    m_values[size_t(index)] = value;
    // Marked even when the new value equals the old one; commit() writes by this mark and does not
    // compare.
    m_dirty[size_t(index)] = true;
    return true;
}

bool TableView::commit()
{
    if (!m_hasRow) {
        m_lastError = QStringLiteral("no current row");
        return false;
    }
    // Only the set fields go into the statement. A new row thus takes the table's defaults for the
    // rest, and an update leaves fields changed by others alone.
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_dirty[size_t(i)]) {
            names << m_columns[i];
            values << m_values[size_t(i)];
        }
    }
    if (m_isNew) {
        // insertRow() fills in m_rowid, so the next commit() of this row is an update. On failure
        // the row stays new and its marks stay set, so the commit can be repeated.
        if (!m_db.insertRow(m_table, names, values, &m_rowid)) {
            m_lastError = m_db.lastError();
            return false;
        }
        m_isNew = false;
        m_dirty.assign(m_dirty.size(), false);
        return true;
    }
    if (!m_db.updateRow(m_table, m_rowid, names, values)) {
        m_lastError = m_db.lastError();
        return false;
    }
    m_dirty.assign(m_dirty.size(), false);
    return true;
}

bool TableView::remove()
{
    if (m_isNew) {
        // A row that was never stored is simply dropped.
        m_hasRow = false;
        m_isNew = false;
        return true;
    }
    if (!m_hasRow) {
        m_lastError = QStringLiteral("no current row");
        return false;
    }
    QSqlQuery query(m_db.handle());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(m_table), m_db.rowKey()));
    query.addBindValue(m_rowid);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    // No neighbour is loaded after a delete; the caller must move or filter again to have a
    // current row.
    m_hasRow = false;
    return true;
}

} // namespace velor
