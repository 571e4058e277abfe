#include "shell/startup.h"

#include "content/inventory_content.h"
#include "storage/installation.h"
#include "storage/program_folder.h"
#include "storage/repairs.h"
#include "storage/schema.h"
#include "storage/skin_files.h"

#include <QDir>

namespace velor::shell {

std::optional<StartupData> openProgramFolder(const QString& folder, QString* error)
{
    const QStringList problems = installationProblems(folder);
    if (!problems.isEmpty()) {
        *error = problems.join(u'\n');
        return std::nullopt;
    }
    StartupData data;
    const auto open = [&](DbFile file) { return Database::open(programPath(folder, schema::fileName(file)), error); };
    if (!(data.settings = open(DbFile::Settings)) || !(data.main = open(DbFile::Main)) ||
        !(data.norms = open(DbFile::Norms)))
        return std::nullopt;
    // The skin list may have gone since the check.
    bool listed = false;
    data.skinNumber = readSkinNumber(folder, &listed);
    if (!listed) {
        *error = QStringLiteral("فايل فهرست پوسته ها پيدا نشد: %1")
                     .arg(QDir::toNativeSeparators(programPath(folder, schema::kSkinList)));
        return std::nullopt;
    }
    data.clinic = readClinicDetails(*data.settings);
    data.showLogo = readShowLogo(*data.norms);

    upgradeTafColumn(*data.main);
    const InventoryContent& content = InventoryContent::builtIn();
    if (!content.itemText(77).isEmpty() && !content.itemText(78).isEmpty())
        repairItemOrder(*data.main, content.itemText(77), content.itemText(78));
    return data;
}

} // namespace velor::shell
