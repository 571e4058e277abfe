/*
 * Chooses where the examinees are kept from the settings in the program folder, and opens that
 * database as a server connection or a file.
 */
#include "storage/examinee_database.h"

#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "storage/server_settings.h"

#include <QFileInfo>

namespace velor {

std::unique_ptr<Database> openExamineeDatabase(const QString& programFolder, QString* error)
{
    QString settingsError;
    const std::optional<ServerSettings> server = readServerSettings(programFolder, &settingsError);
    // Unreadable settings stop here instead of falling back to the file, which would split
    // examinees between two databases.
    if (!settingsError.isEmpty()) {
        if (error)
            *error = settingsError;
        return nullptr;
    }
    if (server)
        return Database::openServer(*server, error);
    return Database::open(programPath(programFolder, schema::fileName(DbFile::Main)), error);
}

std::unique_ptr<Database> openExamineeServer(const QString& programFolder, QString* error)
{
    QString settingsError;
    const std::optional<ServerSettings> server = readServerSettings(programFolder, &settingsError);
    // Written even when empty, so a null result with no text means that no server is configured.
    if (error)
        *error = settingsError;
    if (!server)
        return nullptr;
    return Database::openServer(*server, error);
}

bool examineesOnServer(const QString& programFolder)
{
    // Tests only that the file exists, without parsing it.
    return QFileInfo::exists(programPath(programFolder, server::kSettingsFile));
}

} // namespace velor
