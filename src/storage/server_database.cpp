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
    if (v.isValid() && qstrcmp(v.typeName(), "PGconn*") == 0)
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
