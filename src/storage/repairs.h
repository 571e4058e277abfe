#pragma once

#include <QString>

namespace velor {

class Database;

// Older main databases have no Taf column (the saved interpretation) in IDE; it is added at start.
// Returns true when the column is there afterwards. Errors are left for the caller to ignore.
bool upgradeTafColumn(Database& main);

// Puts the texts of items 77 and 78 back in their places when a database holds them swapped.
// A correct database is left alone.
void repairItemOrder(Database& main, const QString& rightText77, const QString& rightText78);

} // namespace velor
