#include "storage/program_databases.h"

#include "storage/examinee_database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

namespace velor {

namespace {

bool openFile(std::unique_ptr<Database>& slot, const QString& folder, DbFile file, QString* error)
{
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

} // namespace velor
