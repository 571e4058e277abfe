#pragma once

#include "common/scale_catalogue.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace velor {

class Database;

// The installed inventory content: item texts (QUS of the main database), norm tables (BRMail and
// BRFemail of dasm.skn) and interpretation paragraphs (Taff of Them.skn).

// The text of an item (the QUS row whose ID is the item number); nullopt when there is no such row.
std::optional<QString> itemText(Database& main, int item);
// Replaces the text of an item; false when there is no such row or the write fails.
bool saveItemText(Database& main, int item, const QString& text, QString* error = nullptr);

// One row of a norm table: the raw score as stored in Code and the base rate of each scale, by
// scale position, as stored (an empty text where the table holds nothing).
struct NormTableRow {
    QString code;
    std::array<QString, catalogue::kScaleCount> values;
};
// Every row of norm table BRMail or BRFemail, in table order.
bool readNormTable(Database& norms, const QString& table, QList<NormTableRow>* rows, QString* error = nullptr);

// The interpretation paragraph of a scale (Taff row with that code); nullopt when there is none.
std::optional<QString> paragraph(Database& library, const QString& scaleCode);

} // namespace velor
