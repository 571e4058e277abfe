#pragma once

#include <QString>
#include <optional>

namespace velor {

// Where a clinic's shared examinee database lives: a PostgreSQL server named by the file
// server.ini in the program folder. Without that file the examinees stay in the program folder's
// own database, as on a single machine.
//
//     host = 192.168.1.10      (a name, an address, or the folder of a Unix socket)
//     port = 5432
//     database = velor
//     user = reception
//     connect_timeout = 5      (seconds; optional)
//
// The password is never kept here: the PostgreSQL client library takes it from the standard
// password file (~/.pgpass, or the file PGPASSFILE names) or from PGPASSWORD.
struct ServerSettings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    int connectTimeoutSeconds = 5;

    // "user@host:port/database", for messages; never holds a secret.
    QString describe() const;
};

namespace server {
inline const QString kSettingsFile = QStringLiteral("server.ini");
}

// The settings of the program folder: nullopt with an empty error when there is no server.ini;
// nullopt with a Persian error naming the file when it is unreadable or incomplete.
std::optional<ServerSettings> readServerSettings(const QString& programFolder, QString* error);

// "The database server … cannot be reached", naming it: the first line of every failed connection.
QString serverUnreachableMessage(const ServerSettings& settings);

// Writes server.ini (used by tests and set-up scripts; the program itself only reads it).
bool writeServerSettings(const QString& programFolder, const ServerSettings& settings, QString* error);

} // namespace velor
