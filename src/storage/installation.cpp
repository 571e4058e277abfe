#include "storage/installation.h"

#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFileInfo>

namespace velor {

QStringList installationProblems(const QString& folder)
{
    QStringList problems;
    for (DbFile file : schema::allFiles()) {
        const QString path = programPath(folder, schema::fileName(file));
        QString error;
        std::unique_ptr<Database> db = Database::open(path, &error);
        if (!db) {
            problems << error;
            continue;
        }
        for (const TableSchema& table : schema::tablesOf(file)) {
            if (!db->hasTable(table.name)) {
                problems
                    << QStringLiteral("جدول %1 در فايل %2 وجود ندارد").arg(table.name, QDir::toNativeSeparators(path));
            }
        }
    }
    const QString skinList = programPath(folder, schema::kSkinList);
    if (!QFileInfo(skinList).isFile())
        problems << QStringLiteral("فايل فهرست پوسته ها پيدا نشد: %1").arg(QDir::toNativeSeparators(skinList));
    return problems;
}

} // namespace velor
