#pragma once

#include "common/decimal.h"
#include "common/scale_catalogue.h"
#include "content/inventory_content.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace velor {

class Database;

// A norm table as the conversion reads it: the first row whose Code equals a raw score's text.
class NormLookup {
public:
    using Row = std::array<std::optional<Decimal>, catalogue::kScaleCount>; // by scale position
    void addRow(const QString& code, const Row& row);
    // The row for a raw score text; nullptr when the table has none.
    const Row* find(const QString& rawText) const;
    // Fast path for whole, non-negative raw scores.
    const Row* find(std::int64_t raw) const;
    int rowCount() const { return m_count; }

private:
    std::vector<std::optional<Row>> m_byNumber; // rows whose Code is a plain number ("0", "12")
    QHash<QString, Row> m_other;                // any other Code text
    int m_count = 0;
};

// Everything the scoring commands read besides the examinee: the key, both norm tables and the
// fixed tables. The key and tables are built into the program; the norms come from dasm.skn.
struct ScoringData {
    // The key as one row of weights per item and stored answer: keying adds a whole row at once, every
    // scale in its own lane, instead of one scale after the other. Slot kScaleCount is the validity
    // scale V; row 0 (unanswered) stays zero, row 1 holds the weights for "1", row 2 for "2".
    using KeyRow = std::array<std::int32_t, catalogue::kScaleCount + 1>;
    static constexpr int kValiditySlot = catalogue::kScaleCount;
    std::vector<std::array<KeyRow, 3>> key; // by item, 0-based
    NormLookup male;
    NormLookup female;
    ScoringTables tables;

    // Norms from the given tables of a content folder (for tests and the command line without a folder).
    static ScoringData fromContent(const InventoryContent& content);
    // The rows of a norm table of dasm.skn in table order: Code text and the value of each scale.
    static bool readNormRows(Database& norms, const QString& table, QList<QPair<QString, NormLookup::Row>>* rows,
                             QString* error);
    // The rows of a norm table of the content, the same way.
    static QList<QPair<QString, NormLookup::Row>> normRows(const NormTable& table);
    // Norms from the BRMail and BRFemail tables of an open dasm.skn.
    static std::optional<ScoringData> fromNormsDatabase(const InventoryContent& content, Database& norms,
                                                        QString* error);
};

} // namespace velor
