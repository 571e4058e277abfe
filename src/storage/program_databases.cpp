/*
 * Opens the databases asked for by bit flag, each into its own slot, and settles whether the
 * examinees come from the server or the main file. ProgramDatabases::open() stops at the first
 * failure, and openExamineeDatabase() reuses it so that the choice is made in one place.
 */
#include "storage/program_databases.h"

#include "storage/program_folder.h"
#include "storage/schema.h"
#include "storage/server_settings.h"

#include <QFileInfo>

namespace velor {

namespace {

bool openFile(std::unique_ptr<Database>& slot, const QString& folder, DbFile file, QString* error)
{
    // A filled slot is kept as it is, so asking for Main and then Examinees opens the main file
    // once.
    if (!slot)
        slot = Database::open(programPath(folder, schema::fileName(file)), error);
    return slot != nullptr;
}

} // namespace

bool ProgramDatabases::open(const QString& folder, int parts, QString* error)
{
    if ((parts & Main) && !openFile(main, folder, DbFile::Main, error))
        return false;
    if ((parts & Settings) && !openFile(settings, folder, DbFile::Settings, error))
        return false;
    if ((parts & Norms) && !openFile(norms, folder, DbFile::Norms, error))
        return false;
    if ((parts & Paragraphs) && !openFile(paragraphs, folder, DbFile::Library, error))
        return false;
    if ((parts & Examinees) && !server) {
        // A null server has two meanings: with no text none is configured and the main file
        // serves; with a text the server failed, and falling back would work on the wrong
        // examinees.
        QString serverError;
        server = openExamineeServer(folder, &serverError);
        if (!server && !serverError.isEmpty()) {
            if (error)
                *error = serverError;
            return false;
        }
        if (!server && !openFile(main, folder, DbFile::Main, error))
            return false;
    }
    return true;
}

std::unique_ptr<Database> openExamineeDatabase(const QString& programFolder, QString* error)
{
    ProgramDatabases databases;
    if (!databases.open(programFolder, ProgramDatabases::Examinees, error))
        return nullptr;
    return databases.server ? std::move(databases.server) : std::move(databases.main);
}

std::unique_ptr<Database> openExamineeServer(const QString& programFolder, QString* error)
{
    QString settingsError;
    const std::optional<ServerSettings> server = readServerSettings(programFolder, &settingsError);
    // Replaces whatever the caller's string held, because open() tells the two null cases apart by
    // this text.
    if (error)
        *error = settingsError;
    if (!server)
        return nullptr;
    return Database::openServer(*server, error);
}

bool examineesOnServer(const QString& programFolder)
{
    return QFileInfo::exists(programPath(programFolder, server::kSettingsFile));
}

} // namespace velor
