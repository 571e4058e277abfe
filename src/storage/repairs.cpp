/*
 * Repairs older main databases in place, testing before each write so that a second run changes
 * nothing.
 */
#include "storage/repairs.h"

#include "storage/content_store.h"
#include "storage/database.h"

namespace velor {

bool upgradeTafColumn(Database& main)
{
    if (!main.column(QStringLiteral("IDE"), QStringLiteral("Taf")).isEmpty())
        return true;
    main.exec(QStringLiteral("ALTER TABLE IDE ADD COLUMN Taf TEXT"));
    // Makes the check below look at the table as altered.
    main.forgetSchema();
    return !main.column(QStringLiteral("IDE"), QStringLiteral("Taf")).isEmpty();
}

void repairItemOrder(Database& main, const QString& rightText77, const QString& rightText78)
{
    // Each item is tested alone, so a half-done swap is completed too.
    if (itemText(main, 77) == rightText78)
        saveItemText(main, 77, rightText77);
    if (itemText(main, 78) == rightText77)
        saveItemText(main, 78, rightText78);
}

} // namespace velor
