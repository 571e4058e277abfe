/*
 * Opens and checks what the main window needs, in an order that puts every check before the first
 * repair. The databases move from the installation check into StartupData, then the skin number,
 * the optional examinee server and the stored settings are added. A failure before the repairs
 * returns nullopt, and the databases opened so far go with the local objects.
 */
#include "shell/startup.h"

#include "content/inventory_content.h"
#include "storage/installation.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/repairs.h"
#include "storage/schema.h"
#include "storage/server_install.h"
#include "storage/skin_files.h"

#include <QDir>

namespace velor::shell {

// `error` must point to a string, because each failing path writes through it without testing it.
std::optional<StartupData> openProgramFolder(const QString& folder, QString* error)
{
    // The files opened for the check are the ones the window keeps: each is opened once.
    CheckedInstallation checked = checkInstallation(folder);
    if (!checked.problems.isEmpty()) {
        *error = checked.problems.join(u'\n');
        return std::nullopt;
    }
    StartupData data;
    data.settings = checked.take(DbFile::Settings);
    data.main = checked.take(DbFile::Main);
    data.norms = checked.take(DbFile::Norms);
    // The skin list may have gone since the check.
    bool listed = false;
    data.skinNumber = readSkinNumber(folder, &listed);
    if (!listed) {
        *error = QStringLiteral("فايل فهرست پوسته ها پيدا نشد: %1")
                     .arg(QDir::toNativeSeparators(programPath(folder, schema::kSkinList)));
        return std::nullopt;
    }
    QString serverError;
    data.server = openExamineeServer(folder, &serverError);
    // The text decides, not the pointer: a null server with no error is accepted, and the schema
    // check below is then skipped.
    if (!serverError.isEmpty()) {
        *error = serverError;
        return std::nullopt;
    }
    if (data.server) {
        const QStringList problems = serverSchemaProblems(*data.server);
        if (!problems.isEmpty()) {
            *error = problems.join(u'\n');
            return std::nullopt;
        }
    }
    data.clinic = readClinicDetails(*data.settings);
    data.showLogo = readShowLogo(*data.norms);

    upgradeTafColumn(*data.main);
    const QString text77 = InventoryContent::builtInItemText(77);
    const QString text78 = InventoryContent::builtInItemText(78);
    // The repair needs both built-in texts, so it is left out if either is empty.
    if (!text77.isEmpty() && !text78.isEmpty())
        repairItemOrder(*data.main, text77, text78);
    return data;
}

} // namespace velor::shell
