/*
 * Opens each database file of a program folder once, compares its tables with the schema and
 * collects a Persian sentence for whatever is missing. Files that pass stay open in a map, from
 * which the start-up takes them one at a time; a file with a problem never enters it.
 */
#include "storage/installation.h"

#include "storage/program_folder.h"

#include <QDir>
#include <QFileInfo>

namespace velor {

std::unique_ptr<Database> CheckedInstallation::take(DbFile file)
{
    auto found = databases.find(file);
    if (found == databases.end())
        return nullptr;
    // Moved out before the erase, so a second call for the same file returns null.
    std::unique_ptr<Database> db = std::move(found->second);
    databases.erase(found);
    return db;
}

CheckedInstallation checkInstallation(const QString& folder)
{
    CheckedInstallation checked;
    for (DbFile file : schema::allFiles()) {
        const QString path = programPath(folder, schema::fileName(file));
        QString error;
        std::unique_ptr<Database> db = Database::open(path, &error);
        if (!db) {
            checked.problems << error;
            continue;
        }
        bool complete = true;
        const QStringList present = db->tableNames();
        for (const TableSchema& table : schema::tablesOf(file)) {
            // The schema's name is lowered first: the match relies on tableNames() giving
            // lower-case names.
            if (!present.contains(table.name.toLower())) {
                complete = false;
                checked.problems
                    << QStringLiteral("جدول %1 در فايل %2 وجود ندارد").arg(table.name, QDir::toNativeSeparators(path));
            }
        }
        if (complete)
            checked.databases[file] = std::move(db);
    }
    const QString skinList = programPath(folder, schema::kSkinList);
    if (!QFileInfo(skinList).isFile())
        checked.problems << QStringLiteral("فايل فهرست پوسته ها پيدا نشد: %1").arg(QDir::toNativeSeparators(skinList));
    return checked;
}

QStringList installationProblems(const QString& folder)
{
    // The databases opened for the check go away with the temporary; only the texts are kept.
    return checkInstallation(folder).problems;
}

} // namespace velor
