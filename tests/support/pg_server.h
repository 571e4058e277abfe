#pragma once

#include "storage/database.h"
#include "storage/program_databases.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velor::testing {

// The PostgreSQL server of a test run. Under ctest it is started once by the pg_server fixture,
// which names its state file in VELOR_TEST_PG; a test binary run by hand starts one of its own
// with the same script and stops it when the binary ends. Either way it is a real server in a
// temporary folder, reached over a Unix socket there, with an ordinary role "velor" whose password
// sits in a standard PostgreSQL password file (PGPASSFILE), as on a clinic's workstation.
class PgServer {
public:
    static PgServer& instance()
    {
        static PgServer server;
        return server;
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString host() const { return m_values.value("host"); }
    int port() const { return m_values.value("port").toInt(); }
    QString user() const { return m_values.value("user"); }
    QString passfile() const { return m_values.value("passfile"); }
    QString bindir() const { return m_values.value("bindir"); }

    // Runs statements as the server's superuser in database `db`; false with the server's words.
    bool adminExec(const QString& db, const QStringList& statements, QString* error = nullptr)
    {
        static QAtomicInt counter;
        const QString name = QStringLiteral("velor-test-admin-%1").arg(counter.fetchAndAddRelaxed(1));
        bool done = true;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            admin.setHostName(host());
            admin.setPort(port());
            admin.setUserName(m_values.value("admin"));
            admin.setDatabaseName(db);
            if (!admin.open()) {
                done = false;
                if (error)
                    *error = admin.lastError().text();
            }
            for (const QString& sql : statements) {
                if (!done)
                    break;
                QSqlQuery q(admin);
                if (!q.exec(sql)) {
                    done = false;
                    if (error)
                        *error = q.lastError().text();
                }
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
        return done;
    }

    // The settings a workstation would have for database `db` of this server.
    ServerSettings settingsFor(const QString& db) const
    {
        ServerSettings s;
        s.host = host();
        s.port = port();
        s.database = db;
        s.user = user();
        s.connectTimeoutSeconds = 5;
        return s;
    }

    ~PgServer()
    {
        if (!m_ownState.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {QStringLiteral(VELOR_PG_SCRIPT), "stop", m_ownState});
    }

private:
    PgServer()
    {
        QString state = qEnvironmentVariable("VELOR_TEST_PG");
        if (state.isEmpty() || !QFile::exists(state)) {
            m_stateDir = std::make_unique<QTemporaryDir>();
            m_ownState = m_stateDir->filePath(QStringLiteral("state"));
            QProcess start;
            start.setProcessChannelMode(QProcess::MergedChannels);
            start.start(QStringLiteral("bash"), {QStringLiteral(VELOR_PG_SCRIPT), "start", m_ownState});
            start.waitForFinished(120000);
            if (start.exitCode() != 0) {
                m_error = QStringLiteral("could not start a PostgreSQL server: ") + QString::fromUtf8(start.readAll());
                m_ownState.clear();
                return;
            }
            state = m_ownState;
        }
        QFile file(state);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("no server state file ") + state;
            return;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                m_values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        // libpq finds the role's password here, in this process and in every program it starts.
        qputenv("PGPASSFILE", passfile().toUtf8());
        qunsetenv("PGPASSWORD");
    }

    QHash<QString, QString> m_values;
    QString m_error;
    QString m_ownState;
    std::unique_ptr<QTemporaryDir> m_stateDir;
};

// A fresh, empty database on the test server, owned by the program's role and dropped at the end:
// each test works on its own, so tests run side by side.
class ServerDatabase {
public:
    ServerDatabase()
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("velor_t%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(counter.fetchAndAddRelaxed(1))
                     .arg(QRandomGenerator::global()->bounded(1000000));
        PgServer& server = PgServer::instance();
        EXPECT_TRUE(server.ok()) << server.error().toStdString();
        QString error;
        m_created =
            server.ok() &&
            server.adminExec(
                "postgres",
                {QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0").arg(m_name, server.user())}, &error);
        EXPECT_TRUE(m_created) << error.toStdString();
    }
    ~ServerDatabase()
    {
        if (m_created)
            PgServer::instance().adminExec("postgres", {QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name)});
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool ok() const { return m_created; }
    const QString& name() const { return m_name; }
    ServerSettings settings() const { return PgServer::instance().settingsFor(m_name); }
    // Statements as the superuser in this database (for what a test must do behind the program's back).
    bool adminExec(const QStringList& statements, QString* error = nullptr) const
    {
        return PgServer::instance().adminExec(m_name, statements, error);
    }

private:
    QString m_name;
    bool m_created = false;
};

// The two engines the storage cases run on.
enum class Engine { SQLite, PostgreSQL };

// The examinee database of a program folder on either engine: the folder's own file, or a fresh
// server database (kept in `server`, dropped with it) that the folder's server.ini names, with the
// examinee tables installed. Null, with a test failure, when it cannot be had.
inline std::unique_ptr<Database> openOnEngine(Engine engine, const QString& folder,
                                              std::unique_ptr<ServerDatabase>& server)
{
    QString error;
    if (engine == Engine::PostgreSQL) {
        server = std::make_unique<ServerDatabase>();
        if (!server->ok())
            return nullptr;
        auto installer = Database::openServer(server->settings(), &error);
        const bool ready = writeServerSettings(folder, server->settings(), &error) && installer &&
                           installServerSchema(*installer, nullptr, &error);
        EXPECT_TRUE(ready) << error.toStdString();
        if (!ready)
            return nullptr;
    }
    auto db = openExamineeDatabase(folder, &error);
    EXPECT_TRUE(db) << error.toStdString();
    if (db && db->isServer() != (engine == Engine::PostgreSQL)) {
        ADD_FAILURE() << "opened on the other engine";
        return nullptr;
    }
    return db;
}

} // namespace velor::testing
