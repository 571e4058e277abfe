/*
 * Prepares the scoring data in a form that is quick to read: the answer key becomes a table of
 * weights per item and answer, and each norm table becomes a lookup by raw score. Norms come
 * either from the content or from a database; both routes produce code and row pairs that pass
 * through the same lookup builder, while the key and fixed tables come from the content in both
 * cases.
 */
#include "scoring/scoring_data.h"

#include "storage/content_store.h"

namespace velor {

namespace {

// "12" but not "012", "+12" or " 12": only such texts can equal a raw score's text.
std::optional<std::int64_t> plainNumber(const QString& text)
{
    // A lone "0" passes; the leading-zero test applies to longer texts only. Nine digits at most
    // keep the sum below far from overflow.
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    std::int64_t n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// A norm cell: empty holds nothing, anything else is read by its leading number.
std::optional<Decimal> cellValue(const QString& text)
{
    // Kept apart from a cell holding 0: initialBaseRates() copies the empty value on as a base
    // rate that is not computed.
    if (text.isEmpty())
        return std::nullopt;
    return leadingNumber(text);
}

std::vector<std::array<ScoringData::KeyRow, 3>> compileKey(const QList<KeyEntry>& key)
{
    std::vector<std::array<ScoringData::KeyRow, 3>> rows(175);
    for (auto& item : rows)
        for (ScoringData::KeyRow& row : item)
            row.fill(0);
    for (const KeyEntry& e : key) {
        const int target =
            e.scale == catalogue::kValidityCode ? ScoringData::kValiditySlot : catalogue::positionOf(e.scale);
        if (target == catalogue::X || target < 0)
            continue; // X is never keyed; the data checks report unknown scales
        if (e.item < 1 || e.item > 175)
            continue;
        // A keyed entry counts for answer "2", any other for answer "1". Weights add up, so two
        // entries for the same item, answer and scale both count. Item 5, keyed, lands in
        // rows[4][2].
        rows[size_t(e.item - 1)][e.keyed ? 2 : 1][size_t(target)] += e.weight;
    }
    return rows;
}

NormLookup lookupOf(const QList<QPair<QString, NormLookup::Row>>& rows)
{
    NormLookup lookup;
    // Table order matters here, since addRow() keeps the first row of a repeated code.
    for (const auto& [code, row] : rows)
        lookup.addRow(code, row);
    return lookup;
}

} // namespace

void NormLookup::addRow(const QString& code, const Row& row)
{
    // Counts rows offered, including repeated codes that are then dropped.
    ++m_count;
    if (const auto n = plainNumber(code)) {
        // Codes index the vector directly: "12" as the first code grows it to 13 entries and
        // leaves 0 to 11 empty.
        if (size_t(*n) >= m_byNumber.size())
            m_byNumber.resize(size_t(*n) + 1);
        if (!m_byNumber[size_t(*n)]) // the first row with a code wins
            m_byNumber[size_t(*n)] = row;
        return;
    }
    if (!m_other.contains(code))
        m_other.insert(code, row);
}

const NormLookup::Row* NormLookup::find(std::int64_t raw) const
{
    // Covers gaps between codes as well as scores outside the table. The pointer returned below is
    // good only until addRow() next grows the vector.
    if (raw < 0 || size_t(raw) >= m_byNumber.size() || !m_byNumber[size_t(raw)])
        return nullptr;
    return &*m_byNumber[size_t(raw)];
}

const NormLookup::Row* NormLookup::find(const QString& rawText) const
{
    // Splits texts exactly as addRow() does, so a code such as "012" is sought among the other
    // texts and never matches 12.
    if (const auto n = plainNumber(rawText))
        return find(*n);
    auto it = m_other.constFind(rawText);
    return it == m_other.constEnd() ? nullptr : &*it;
}

QList<QPair<QString, NormLookup::Row>> ScoringData::normRows(const NormTable& table)
{
    QList<QPair<QString, NormLookup::Row>> rows;
    // The row index is itself the raw score, so these codes are always plain numbers without
    // duplicates.
    for (int raw = 0; raw < table.rows.size(); ++raw) {
        NormLookup::Row row;
        for (const Scale& s : catalogue::scales())
            row[size_t(s.position)] = cellValue(table.value(raw, s.normColumn));
        rows.append({QString::number(raw), row});
    }
    return rows;
}

bool ScoringData::readNormRows(Database& db, const QString& table, QList<QPair<QString, NormLookup::Row>>* rows,
                               QString* error)
{
    QList<NormTableRow> stored;
    if (!readNormTable(db, table, &stored, error))
        return false;
    // Reached only after the whole table was read, so a failure leaves the caller's list
    // untouched. Rows are appended to whatever the list already holds.
    for (const NormTableRow& r : stored) {
        NormLookup::Row row;
        for (int p = 0; p < catalogue::kScaleCount; ++p)
            row[size_t(p)] = cellValue(r.values[size_t(p)]);
        rows->append({r.code, row});
    }
    return true;
}

ScoringData ScoringData::fromContent(const InventoryContent& content)
{
    ScoringData data;
    data.key = compileKey(content.key);
    data.male = lookupOf(normRows(content.maleNorms));
    data.female = lookupOf(normRows(content.femaleNorms));
    data.tables = content.tables;
    return data;
}

std::optional<ScoringData> ScoringData::fromNormsDatabase(const InventoryContent& content, Database& norms,
                                                          QString* error)
{
    ScoringData data;
    data.key = compileKey(content.key);
    data.tables = content.tables;
    QList<QPair<QString, NormLookup::Row>> male, female;
    // The female table is not read once the male one has failed, and no partly filled data is
    // returned.
    if (!readNormRows(norms, QStringLiteral("BRMail"), &male, error) ||
        !readNormRows(norms, QStringLiteral("BRFemail"), &female, error))
        return std::nullopt;
    data.male = lookupOf(male);
    data.female = lookupOf(female);
    return data;
}

} // namespace velor
