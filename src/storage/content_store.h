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

// What an installation holds, counted for the installation check; -1 where a count cannot be read.
struct InstalledContentCounts {
    qint64 itemTexts = -1;      // distinct item numbers 1..175 in QUS with a text
    qint64 maleNormRows = -1;   // distinct raw scores 0..maleHighest in BRMail
    qint64 femaleNormRows = -1; // distinct raw scores 0..femaleHighest in BRFemail
    qint64 testRows = -1;       // rows of Test (the show-logo flag)
    qint64 workRows = -1;       // rows of Sort1..Sort4 together
    qint64 paragraphs = -1;     // distinct scale codes in Taff with a text
};
InstalledContentCounts countInstalledContent(Database& main, Database& norms, Database& library, int maleHighest,
                                             int femaleHighest);

} // namespace velor
