#include "storage/repairs.h"

#include "storage/database.h"

namespace velor {

bool upgradeTafColumn(Database& main)
{
    if (!main.column(QStringLiteral("IDE"), QStringLiteral("Taf")).isEmpty())
        return true;
    main.exec(QStringLiteral("ALTER TABLE IDE ADD COLUMN Taf TEXT"));
    main.forgetSchema();
    return !main.column(QStringLiteral("IDE"), QStringLiteral("Taf")).isEmpty();
}

void repairItemOrder(Database& main, const QString& rightText77, const QString& rightText78)
{
    TableView items(main, QStringLiteral("QUS"));
    items.filter(QStringLiteral("ID"), QStringLiteral("77"));
    if (items.hasRow() && items.text(QStringLiteral("MATN")) == rightText78) {
        items.setValue(QStringLiteral("MATN"), rightText77);
        items.commit();
    }
    items.filter(QStringLiteral("ID"), QStringLiteral("78"));
    if (items.hasRow() && items.text(QStringLiteral("MATN")) == rightText77) {
        items.setValue(QStringLiteral("MATN"), rightText78);
        items.commit();
    }
}

} // namespace velor
