// The PostgreSQL side of Database: connecting with a time limit, and finding a dropped connection
// again before the next statement.
#include "storage/database.h"

#include "storage/server_settings.h"

#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace velor {

namespace {

PGconn* serverHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver declares the type under the struct's own name, pg_conn*.
    if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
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
    std::unique_ptr<Database> db(new Database(settings));
    if (!db->connectServer(error))
        return nullptr;
    return db;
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
    if (m_engine != Engine::PostgreSQL)
        return false;
    PGconn* conn = serverHandle(m_db);
    return !m_db.isOpen() || !conn || PQstatus(conn) == CONNECTION_BAD;
}

void Database::appendCopyField(QByteArray& row, bool first, const QString* text)
{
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
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoteIdentifier(table), quoted.join(u',')).toUtf8();
    const auto serverError = [&](PGresult* result) {
        const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        m_lastError = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        m_lastErrorCode = code ? QString::fromLatin1(code) : QString();
        if (result)
            PQclear(result);
        return false;
    };
    PGresult* start = PQexec(conn, sql.constData());
    if (PQresultStatus(start) != PGRES_COPY_IN)
        return serverError(start);
    PQclear(start);
    qint64 sent = 0;
    QByteArray buffer;
    bool more = true;
    bool ok = true;
    while (more && ok) {
        buffer.clear();
        more = nextRows(buffer);
        sent += buffer.count('\n');
        if (!buffer.isEmpty())
            ok = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
    }
    // A failed read on our side ends the copy with an error, so the server keeps none of it.
    if (PQputCopyEnd(conn, ok ? nullptr : "copy abandoned") != 1)
        ok = false;
    PGresult* result = PQgetResult(conn);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!done || !ok) {
        serverError(result);
        while ((result = PQgetResult(conn)))
            PQclear(result);
        return false;
    }
    PQclear(result);
    while ((result = PQgetResult(conn)))
        PQclear(result);
    if (rows)
        *rows = sent;
    return true;
}

ServerResult::ServerResult(Database& server, const QString& sql)
{
    PGconn* conn = serverHandle(server.handle());
    if (!conn) {
        server.setLastError(QStringLiteral("no server connection"));
        return;
    }
    m_result = PQexec(conn, sql.toUtf8().constData());
    m_ok = PQresultStatus(m_result) == PGRES_TUPLES_OK;
    if (!m_ok)
        server.setLastError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

ServerResult::~ServerResult()
{
    if (m_result)
        PQclear(m_result);
}

int ServerResult::rows() const
{
    return m_ok ? PQntuples(m_result) : 0;
}

bool ServerResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) == 1;
}

QByteArrayView ServerResult::bytes(int row, int column) const
{
    return QByteArrayView(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QSqlDatabase& Database::handle()
{
    if (m_engine == Engine::PostgreSQL && !m_inTransaction) {
        // Qt's driver closes the connection when it finds the line dropped; libpq marks it bad.
        PGconn* conn = serverHandle(m_db);
        if (!m_db.isOpen() || (conn && PQstatus(conn) == CONNECTION_BAD)) {
            m_db.close();
            QString ignored;
            connectServer(&ignored);
        }
    }
    return m_db;
}

} // namespace velor
