// The PostgreSQL side of Database: connecting with a time limit, and finding a dropped connection
// again before the next statement.
#include "storage/database.h"

#include "storage/server_settings.h"

#include <QCoreApplication>
#include <QList>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <type_traits>
#include <vector>

namespace velor {

namespace {

// libpq is loaded the first time a server is used, not when the program starts: a single machine
// never needs it, and its libraries would slow every start. Qt's PostgreSQL driver loads the same
// library with its plugin, so a connection's handle always finds it here.
struct LibPq {
    // These pointers are null until libpq() fills them, so callers test loaded before using one.
    ConnStatusType (*status)(const PGconn*) = nullptr;
    char* (*errorMessage)(const PGconn*) = nullptr;
    PGresult* (*exec)(PGconn*, const char*) = nullptr;
    PGresult* (*execParams)(PGconn*, const char*, int, const Oid*, const char* const*, const int*, const int*,
                            int) = nullptr;
    ExecStatusType (*resultStatus)(const PGresult*) = nullptr;
    char* (*resultErrorField)(const PGresult*, int) = nullptr;
    void (*clear)(PGresult*) = nullptr;
    int (*putCopyData)(PGconn*, const char*, int) = nullptr;
    int (*putCopyEnd)(PGconn*, const char*) = nullptr;
    PGresult* (*getResult)(PGconn*) = nullptr;
    int (*sendQuery)(PGconn*, const char*) = nullptr;
    int (*ntuples)(const PGresult*) = nullptr;
    int (*nfields)(const PGresult*) = nullptr;
    int (*getisnull)(const PGresult*, int, int) = nullptr;
    char* (*getvalue)(const PGresult*, int, int) = nullptr;
    int (*getlength)(const PGresult*, int, int) = nullptr;
    PGTransactionStatusType (*transactionStatus)(const PGconn*) = nullptr;
    // True only when every function above was found; a library that lacks one counts as not
    // loaded.
    bool loaded = false;
};

const LibPq& libpq()
{
    // Runs once, on the first call. A failure is remembered as well: later calls get the same
    // unloaded table and do not try again.
    static const LibPq lib = [] {
        LibPq l;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call. The
        // library is never closed, so the pointers stay valid.
        void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return l;
        const auto find = [library](auto& function, const char* name) {
            // decltype gives a reference to the pointer; without the reference it is the exact
            // function type the symbol is cast to.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        l.loaded = find(l.status, "PQstatus") && find(l.errorMessage, "PQerrorMessage") && find(l.exec, "PQexec") &&
                   find(l.execParams, "PQexecParams") && find(l.resultStatus, "PQresultStatus") &&
                   find(l.resultErrorField, "PQresultErrorField") && find(l.clear, "PQclear") &&
                   find(l.putCopyData, "PQputCopyData") && find(l.putCopyEnd, "PQputCopyEnd") &&
                   find(l.getResult, "PQgetResult") && find(l.sendQuery, "PQsendQuery") &&
                   find(l.ntuples, "PQntuples") && find(l.nfields, "PQnfields") && find(l.getisnull, "PQgetisnull") &&
                   find(l.getvalue, "PQgetvalue") && find(l.getlength, "PQgetlength") &&
                   find(l.transactionStatus, "PQtransactionStatus");
        return l;
    }();
    return lib;
}

bool connectionBad(PGconn* conn)
{
    // False also when libpq is not loaded, so false does not prove that the connection works.
    return libpq().loaded && libpq().status(conn) == CONNECTION_BAD;
}

PGconn* serverHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    // The driver hands out its pointer inside a QVariant. The type name is checked before the
    // cast, so another driver's handle gives null. The driver keeps ownership: the pointer must
    // not be used after the connection closes.
    const QVariant v = db.driver()->handle();
    // The driver declares the type under the struct's own name, pg_conn*.
    if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
}

// A connection no Database holds any more, kept for the next one with the same settings: a new
// connection costs its password exchange, several milliseconds on every window that opens. One is
// kept per server, on the program's main thread only (a connection belongs to its thread).
struct IdleConnection {
    QString settings;
    QString name;
};

QList<IdleConnection>& idleConnections()
{
    static QList<IdleConnection> idle;
    return idle;
}

QString settingsKey(const ServerSettings& s)
{
    // A kept connection is reused only when this text is equal, so a different time limit alone
    // already asks for a new one.
    return s.describe() + u'|' + QString::number(s.connectTimeoutSeconds);
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // False when there is no application object, which turns the keeping of connections off.
    return app && app->thread() == QThread::currentThread();
}

void closeIdleConnections()
{
    for (const IdleConnection& idle : std::as_const(idleConnections())) {
        {
            // The inner block ends the life of db before removeDatabase(), which requires that no
            // QSqlDatabase of that name is still in use. The false keeps Qt from opening the
            // connection just to close it.
            QSqlDatabase db = QSqlDatabase::database(idle.name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(idle.name);
    }
    idleConnections().clear();
}

QString takeIdleConnection(const QString& settings)
{
    if (!onMainThread())
        return QString();
    QList<IdleConnection>& idle = idleConnections();
    for (qsizetype i = 0; i < idle.size(); ++i) {
        // Taken out of the list, so two Database objects never share one connection. An empty name
        // means there was none to take.
        if (idle[i].settings == settings)
            return idle.takeAt(i).name;
    }
    return QString();
}

// True when the connection still answers and holds no transaction. Costs one round trip, which
// also finds a line dropped while the connection was idle; a cursor left open goes with it.
bool answersIdle(PGconn* conn)
{
    const LibPq& pq = libpq();
    if (!conn || !pq.loaded || pq.status(conn) != CONNECTION_OK)
        return false;
    // A failed call may return null, which libpq reads as a fatal error in resultStatus() and
    // ignores in clear().
    PGresult* result = pq.exec(conn, "CLOSE ALL");
    const bool answered = pq.resultStatus(result) == PGRES_COMMAND_OK;
    pq.clear(result);
    // The status is read again because the one tested above is only the last known state; a
    // dropped line shows up once something has been sent.
    return answered && pq.status(conn) == CONNECTION_OK && pq.transactionStatus(conn) == PQTRANS_IDLE;
}

} // namespace

std::unique_ptr<Database> Database::openServer(const ServerSettings& settings, QString* error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (error)
            *error = serverUnreachableMessage(settings) +
                     QStringLiteral("\nراه انداز PostgreSQL برنامه (بسته libqt6sql6-psql) نصب نيست.");
        return nullptr;
    }
    // A kept connection is probed before it is handed out. If the probe fails, the same object
    // closes it and connects anew, so the caller sees at most a slower open.
    const QString idle = takeIdleConnection(settingsKey(settings));
    std::unique_ptr<Database> db(new Database(settings, idle));
    if (!idle.isEmpty() && answersIdle(serverHandle(db->m_db)))
        return db;
    // Reached by a fresh Database and by one whose kept connection did not answer.
    db->m_db.close();
    if (!db->connectServer(error))
        return nullptr;
    return db;
}

bool Database::keepServerConnection()
{
    // A connection inside a transaction is refused, because its next user would inherit the
    // unfinished work.
    if (!isServer() || m_inTransaction || !onMainThread() || !libpq().loaded)
        return false;
    PGconn* conn = serverHandle(m_db);
    if (!conn || libpq().status(conn) != CONNECTION_OK || libpq().transactionStatus(conn) != PQTRANS_IDLE)
        return false;
    const QString settings = settingsKey(*m_server);
    // One connection per settings key: a second one is refused with false and stays with its
    // owner.
    for (const IdleConnection& idle : std::as_const(idleConnections())) {
        if (idle.settings == settings)
            return false;
    }
    // A static initialiser runs once, so the clean-up is registered once however many connections
    // are kept. Qt runs it when the application object is destroyed.
    static const bool closedAtExit = [] {
        qAddPostRoutine(closeIdleConnections);
        return true;
    }();
    Q_UNUSED(closedAtExit);
    // On true the list holds the connection's name, which must then stay registered with Qt until
    // it is taken again or closed at exit.
    idleConnections().append({settings, m_connection});
    return true;
}

bool Database::connectServer(QString* error)
{
    const ServerSettings& s = *m_server;
    m_db.setHostName(s.host);
    m_db.setPort(s.port);
    m_db.setDatabaseName(s.database);
    m_db.setUserName(s.user);
    // No password is set: libpq then reads the standard password file or PGPASSWORD itself.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=VELOR").arg(s.connectTimeoutSeconds));
    if (m_db.open())
        return true;
    const QString reply = m_db.lastError().text().trimmed();
    m_lastError = reply;
    if (error) {
        *error = serverUnreachableMessage(s);
        // Looks for the English word in the reply, as in "no password supplied". A reply without
        // it only loses this hint, since the reply itself is added below.
        if (reply.contains(QStringLiteral("password"), Qt::CaseInsensitive)) {
            *error += QStringLiteral("\nرمز عبور كاربر %1 پذيرفته نشد يا پيدا نشد؛ رمز از فايل رمز PostgreSQL "
                                     "(pgpass) يا متغير PGPASSWORD خوانده مي شود.")
                          .arg(s.user);
        }
        if (!reply.isEmpty())
            *error += u'\n' + reply;
    }
    return false;
}

bool Database::connectionLost() const
{
    if (!isServer())
        return false;
    // Sends nothing: this tells the last known state, so a line that dropped unnoticed still
    // counts as connected.
    PGconn* conn = serverHandle(m_db);
    return !m_db.isOpen() || !conn || connectionBad(conn);
}

void Database::appendCopyField(QByteArray& row, bool first, const QString* text)
{
    // Null is written as \N and an empty text as nothing at all, so the two stay distinct. It is
    // added directly, because the escaping below would double its backslash and turn it into text.
    if (!text) {
        if (!first)
            row += '\t';
        row += "\\N";
        return;
    }
    appendCopyField(row, first, QByteArrayView(text->toUtf8()));
}

void Database::appendCopyField(QByteArray& row, bool first, QByteArrayView utf8)
{
    if (!first)
        row += '\t';
    // Going byte by byte cannot split a character, since the bytes of a multi-byte UTF-8 character
    // never equal these ASCII ones. A tab or line break in the data becomes two characters and
    // cannot be taken for the end of a field or row.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            row += "\\\\";
            break;
        case '\t':
            row += "\\t";
            break;
        case '\n':
            row += "\\n";
            break;
        case '\r':
            row += "\\r";
            break;
        default:
            row += c;
        }
    }
}

bool Database::copyIn(const QString& table, const QStringList& columns,
                      const std::function<bool(QByteArray&)>& nextRows, qint64* rows)
{
    PGconn* conn = serverHandle(m_db);
    if (!conn) {
        setLastError(QStringLiteral("no server connection"));
        return false;
    }
    const LibPq& pq = libpq();
    if (!pq.loaded) {
        setLastError(QStringLiteral("the PostgreSQL client library (libpq.so.5) could not be loaded"));
        return false;
    }
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoteIdentifier(table), quoted.join(u',')).toUtf8();
    // Reads the code and message before clear(), which frees the result the code points into. It
    // returns false so that a caller can report and leave in one statement.
    const auto serverError = [&](PGresult* result) {
        const char* code = result ? pq.resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        m_lastError = QString::fromUtf8(pq.errorMessage(conn)).trimmed();
        m_lastErrorCode = code ? QString::fromLatin1(code) : QString();
        if (result)
            pq.clear(result);
        return false;
    };
    PGresult* start = pq.exec(conn, sql.constData());
    if (pq.resultStatus(start) != PGRES_COPY_IN)
        return serverError(start);
    pq.clear(start);
    qint64 sent = 0;
    QByteArray buffer;
    bool more = true;
    bool ok = true;
    while (more && ok) {
        buffer.clear();
        // nextRows fills the buffer with rows and tells whether more will come; what it put there
        // is sent even when it answers false.
        more = nextRows(buffer);
        // Line breaks inside fields are escaped by appendCopyField(), so each raw one ends a row:
        // "1\ta\n2\tb\n" adds 2.
        sent += buffer.count('\n');
        if (!buffer.isEmpty())
            ok = pq.putCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
    }
    // A failed read on our side ends the copy with an error, so the server keeps none of it.
    if (pq.putCopyEnd(conn, ok ? nullptr : "copy abandoned") != 1)
        ok = false;
    PGresult* result = pq.getResult(conn);
    const bool done = pq.resultStatus(result) == PGRES_COMMAND_OK;
    if (!done || !ok) {
        serverError(result);
        // libpq takes the next statement only after getResult() has returned null, so the
        // remaining results are drained on failure as on success.
        while ((result = pq.getResult(conn)))
            pq.clear(result);
        return false;
    }
    pq.clear(result);
    while ((result = pq.getResult(conn)))
        pq.clear(result);
    // Set only after the server has accepted the whole copy.
    if (rows)
        *rows = sent;
    return true;
}

ServerResult::ServerResult(Database& server, const QString& sql) : ServerResult(server, sql, QStringList()) {}

ServerResult::ServerResult(Database& server, const QString& sql, const QStringList& values)
{
    PGconn* conn = serverHandle(server.handle());
    if (!conn) {
        server.setLastError(QStringLiteral("no server connection"));
        return;
    }
    const LibPq& pq = libpq();
    if (!pq.loaded) {
        server.setLastError(QStringLiteral("the PostgreSQL client library (libpq.so.5) could not be loaded"));
        return;
    }
    // Without values the plain call is used, which also accepts several statements in one string;
    // the call with parameters takes just one.
    if (values.isEmpty()) {
        m_result = pq.exec(conn, sql.toUtf8().constData());
    } else {
        // utf8 owns the bytes that texts points into, so it has to live until execParams()
        // returns. A null QString goes out as an empty text, not as SQL NULL.
        std::vector<QByteArray> utf8;
        utf8.reserve(values.size());
        std::vector<const char*> texts;
        for (const QString& v : values) {
            utf8.push_back(v.toUtf8());
            texts.push_back(utf8.back().constData());
        }
        // Without types the server infers them from the statement; the last 0 asks for the results
        // as text.
        m_result = pq.execParams(conn, sql.toUtf8().constData(), int(texts.size()), nullptr, texts.data(), nullptr,
                                 nullptr, 0);
    }
    takeOutcome(server, conn);
}

void ServerResult::takeOutcome(Database& server, ::pg_conn* conn)
{
    const LibPq& pq = libpq();
    // Only a statement that returns a row set counts as a success, and an empty set does. One that
    // merely completes, such as an UPDATE without RETURNING, leaves m_ok false and sets the error.
    m_ok = m_result && pq.resultStatus(m_result) == PGRES_TUPLES_OK;
    if (!m_ok) {
        const char* code = m_result ? pq.resultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        server.setLastError(QString::fromUtf8(pq.errorMessage(conn)).trimmed(),
                            code ? QString::fromLatin1(code) : QString());
    }
}

bool ServerResult::send(Database& server, const QString& sql)
{
    PGconn* conn = serverHandle(server.handle());
    const LibPq& pq = libpq();
    // A 1 means only that the statement was sent. Its outcome comes with the SentTag constructor,
    // which has to run before anything else uses this connection.
    if (!conn || !pq.loaded || pq.sendQuery(conn, sql.toUtf8().constData()) != 1) {
        server.setLastError(conn && pq.loaded ? QString::fromUtf8(pq.errorMessage(conn)).trimmed()
                                              : QStringLiteral("no server connection"));
        return false;
    }
    return true;
}

ServerResult::ServerResult(Database& server, SentTag)
{
    PGconn* conn = serverHandle(server.handle());
    if (!conn) {
        server.setLastError(QStringLiteral("no server connection"));
        return;
    }
    const LibPq& pq = libpq();
    // The statement's result, then the end of its results; the connection is free again after.
    while (PGresult* result = pq.getResult(conn)) {
        // The first result is kept and later ones are freed, but the loop still has to run until
        // null.
        if (m_result)
            pq.clear(result);
        else
            m_result = result;
    }
    takeOutcome(server, conn);
}

ServerResult::~ServerResult()
{
    // A failed statement can hold a result too, so this does not depend on m_ok.
    if (m_result)
        libpq().clear(m_result);
}

int ServerResult::rows() const
{
    // Zero after a failure, so a loop over the rows simply does not run.
    return m_ok ? libpq().ntuples(m_result) : 0;
}

int ServerResult::columns() const
{
    return m_ok ? libpq().nfields(m_result) : 0;
}

bool ServerResult::isNull(int row, int column) const
{
    // The result must have succeeded, and both indexes count from 0, below rows() and columns().
    return libpq().getisnull(m_result, row, column) == 1;
}

QByteArrayView ServerResult::bytes(int row, int column) const
{
    const LibPq& pq = libpq();
    // A view into the result's own memory, valid only while this object lives. SQL NULL and an
    // empty text both have length 0; isNull() tells them apart.
    return QByteArrayView(pq.getvalue(m_result, row, column), pq.getlength(m_result, row, column));
}

QSqlDatabase& Database::handle()
{
    // Inside a transaction nothing is reconnected: a new session would lack the statements already
    // run, and the rest would be applied without them.
    if (isServer() && !m_inTransaction) {
        // Qt's driver closes the connection when it finds the line dropped; libpq marks it bad.
        PGconn* conn = serverHandle(m_db);
        if (!m_db.isOpen() || (conn && connectionBad(conn))) {
            m_db.close();
            // The text is dropped here, but connectServer() also records the reply in m_lastError;
            // the caller gets a closed connection, on which its statement fails.
            QString ignored;
            connectServer(&ignored);
        }
    }
    return m_db;
}

} // namespace velor
