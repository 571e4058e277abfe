/*
 * Verifies the inventory's texts, scoring key, norm and band tables, constants and skins against
 * fixed expectations, and separately verifies that an installed folder holds the databases, rows
 * and skin files it needs. Each group of checks adds its failures to one shared report and adds a
 * single passed line only if it found none. Content checks carry on after a failure, so one run
 * lists problems from every group. The installation check instead stops early when files or tables
 * are missing or a database does not open, because its later counts depend on them.
 */
#include "content/content_check.h"

#include "common/scale_catalogue.h"
#include "content/inventory_content.h"
#include "storage/answer_encoding.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/installation.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <array>
#include <cmath>
#include <optional>

namespace velor {

namespace {

namespace cat = catalogue;

// The shape of the scoring key per scale: entries, weight 2 keyed true, weight 1 true, weight 1 false.
struct KeyShape {
    const char* scale;
    // The last three add up to entries: scale 1 has 7 + 7 + 2 = 16. There is no column for weight
    // 2 keyed false, which the key does not allow.
    int entries, w2True, w1True, w1False;
};
// X has no row because it takes no key entries; V has one although it is not in the scale
// catalogue.
constexpr KeyShape kKeyShape[] = {
    {"Y", 21, 0, 10, 11}, {"Z", 33, 0, 33, 0}, {"1", 16, 7, 7, 2},  {"2A", 16, 8, 6, 2},  {"2B", 15, 8, 7, 0},
    {"3", 16, 8, 7, 1},   {"4", 17, 7, 0, 10}, {"5", 24, 8, 6, 10}, {"6A", 17, 7, 9, 1},  {"6B", 20, 7, 13, 0},
    {"7", 17, 8, 0, 9},   {"8A", 16, 9, 7, 0}, {"8B", 15, 7, 8, 0}, {"S", 16, 9, 7, 0},   {"C", 16, 9, 7, 0},
    {"P", 17, 9, 8, 0},   {"A", 14, 6, 8, 0},  {"H", 12, 5, 7, 0},  {"N", 13, 5, 8, 0},   {"D", 14, 6, 8, 0},
    {"B", 15, 5, 9, 1},   {"T", 14, 6, 8, 0},  {"R", 16, 5, 11, 0}, {"SS", 17, 6, 11, 0}, {"CC", 17, 6, 11, 0},
    {"PP", 13, 4, 9, 0},  {"V", 3, 0, 3, 0},
};
// The sum of the entries column above, so changing a scale's entry count means changing this too.
constexpr int kKeyEntries = 440;
// Distinct items, not entries: an item may be keyed on several scales but counts once, which
// leaves 175 - 169 = 6 items on no scale.
constexpr int kKeyedItems = 169;

// Every catalogue scale except the modifying indices X, Y and Z, 24 in all.
const char* const kParagraphCodes[] = {"S",  "C",  "P",  "1",  "2A", "2B", "3", "4", "5", "6A", "6B", "7",
                                       "8A", "8B", "SS", "CC", "PP", "A",  "H", "N", "D", "B",  "T",  "R"};

// Norm tables must reach these raw scores (the conversion limits).
constexpr int kMaleRows = 34;
// Both constants count rows from raw score 0, so the highest raw score is one less: 33 for the
// male table and 32 for the female one.
constexpr int kFemaleRows = 33;

// Collects the results of all groups in one report. A group takes a mark before its first check
// and hands it to passIfClean() after its last.
class Checker {
public:
    CheckReport report;
    void fail(const QString& line) { report.failures << line; }
    // Records the group as passed when it added no failure since `mark`.
    void passIfClean(qsizetype mark, const QString& line)
    {
        // Failures are only ever appended, so an unchanged count proves that the group added none,
        // even when earlier groups failed.
        if (report.failures.size() == mark)
            report.passed << line;
    }
    qsizetype mark() const { return report.failures.size(); }
};

// Negative numbers pass, so callers test the range themselves. An empty text, a fraction or a
// number too large for int fails, and value is then set to 0.
bool isWholeNumber(const QString& text, int* value = nullptr)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (value)
        *value = v;
    return ok;
}

void checkItems(Checker& c, const InventoryContent& content)
{
    const qsizetype m = c.mark();
    if (content.items.size() != 175)
        c.fail(QStringLiteral("items: %1 item texts, expected 175").arg(content.items.size()));
    QMap<QString, int> seen;
    for (int i = 0; i < content.items.size(); ++i) {
        const QString& text = content.items[i];
        // Emptiness is tested first, so several empty items are each reported as empty and not as
        // repeats of one another.
        if (text.trimmed().isEmpty())
            c.fail(QStringLiteral("items: item %1 is empty").arg(i + 1));
        else if (seen.contains(text))
            c.fail(QStringLiteral("items: item %1 repeats the text of item %2").arg(i + 1).arg(seen[text]));
        // Insertion replaces the stored number, so a repeat is reported against the nearest
        // earlier copy: if items 3, 10 and 20 are equal, 20 is said to repeat 10.
        seen.insert(text, i + 1);
        if (!fitsWindows1256(text))
            c.fail(QStringLiteral("items: item %1 has a character outside Windows-1256").arg(i + 1));
    }
    c.passIfClean(m, QStringLiteral("items: 175 distinct texts in Windows-1256"));
}

void checkKey(Checker& c, const InventoryContent& content)
{
    const qsizetype m = c.mark();
    if (content.key.size() != kKeyEntries)
        c.fail(QStringLiteral("key: %1 entries, expected %2").arg(content.key.size()).arg(kKeyEntries));
    QMap<QString, QSet<int>> itemsOf;
    QMap<QString, std::array<int, 4>> counts; // entries, w2 true, w1 true, w1 false
    QSet<int> keyedItems;
    for (const KeyEntry& e : content.key) {
        const QString where = QStringLiteral("key (line %1)").arg(e.line);
        // V is let through by name because find() does not know it. X is the opposite case: find()
        // knows it, but it may not appear in the key.
        if (e.scale != cat::kValidityCode && (!cat::find(e.scale) || e.scale == u"X"))
            c.fail(QStringLiteral("%1: unknown or unkeyable scale \"%2\"").arg(where, e.scale));
        if (e.item < 1 || e.item > 175)
            c.fail(QStringLiteral("%1: item %2 is outside 1..175").arg(where).arg(e.item));
        if (e.weight != 1 && e.weight != 2)
            c.fail(QStringLiteral("%1: weight %2, expected 1 or 2").arg(where).arg(e.weight));
        // Such an entry still raises the scale's entry count below but none of the three split
        // counters, so the scale's shape fails as well.
        if (e.weight == 2 && !e.keyed)
            c.fail(QStringLiteral("%1: weight 2 on scale %2 is keyed false").arg(where, e.scale));
        // The sets are kept per scale, so the same item on two different scales is allowed; only a
        // second entry on the same scale would count its answer twice.
        if (itemsOf[e.scale].contains(e.item))
            c.fail(QStringLiteral("%1: item %2 occurs twice on scale %3").arg(where).arg(e.item).arg(e.scale));
        itemsOf[e.scale].insert(e.item);
        keyedItems.insert(e.item);
        // The first entry of a scale creates its four counters at zero. The order of the counters
        // must match the expected and what arrays used in the comparison below.
        auto& n = counts[e.scale];
        ++n[0];
        if (e.weight == 2 && e.keyed)
            ++n[1];
        else if (e.weight == 1 && e.keyed)
            ++n[2];
        else if (e.weight == 1)
            ++n[3];
    }
    const char* what[] = {"entries", "weight-2 entries", "weight-1 keyed-true entries", "weight-1 keyed-false entries"};
    for (const KeyShape& shape : kKeyShape) {
        // A scale absent from the key compares as four zeros and so still fails. With no V
        // entries, for example, 0 is reported against 3 for the entries and again for the weight-1
        // keyed-true ones.
        const auto n = counts.value(QString::fromLatin1(shape.scale), {0, 0, 0, 0});
        const int expected[] = {shape.entries, shape.w2True, shape.w1True, shape.w1False};
        for (int k = 0; k < 4; ++k) {
            if (n[size_t(k)] != expected[k]) {
                c.fail(QStringLiteral("key: scale %1 has %2 %3, expected %4")
                           .arg(QString::fromLatin1(shape.scale))
                           .arg(n[size_t(k)])
                           .arg(QString::fromLatin1(what[k]))
                           .arg(expected[k]));
            }
        }
    }
    if (keyedItems.size() != kKeyedItems)
        c.fail(QStringLiteral("key: %1 items are keyed, expected %2 (and %3 on no scale)")
                   .arg(keyedItems.size())
                   .arg(kKeyedItems)
                   .arg(175 - kKeyedItems));
    c.passIfClean(m, QStringLiteral("key: 440 entries over 169 items, every scale with its expected shape"));
}

// The highest raw score a scale can reach with the key: the sum of its weights.
QMap<QString, int> highestRawScores(const InventoryContent& content)
{
    QMap<QString, int> highest;
    // Weights count whether the entry is keyed true or false, since each entry can be answered in
    // its scoring direction. Scale 1 reaches 7 * 2 + 7 + 2 = 23. A scale without entries gets no
    // element, and callers read it as 0.
    for (const KeyEntry& e : content.key)
        highest[e.scale] += e.weight;
    return highest;
}

void checkNorms(Checker& c, const InventoryContent& content, const NormTable& table, const QString& name, int rows)
{
    const qsizetype m = c.mark();
    // More rows than needed are accepted, and the column checks below then cover the extra rows
    // too.
    if (table.rows.size() < rows)
        c.fail(
            QStringLiteral("%1: %2 rows, expected raw scores 0 to %3").arg(name).arg(table.rows.size()).arg(rows - 1));
    const QMap<QString, int> highest = highestRawScores(content);
    for (const Scale& s : cat::scales()) {
        if (s.position == cat::X)
            continue; // X is converted by its own table; its norm column is never read
        // The modifying indices, positions 0 to 2, end at base rate 100; all other scales end at
        // 115.
        const int top = s.position <= cat::Z ? 100 : 115;
        const int reach = highest.value(s.code);
        // Starting from 0 means a negative value in the first row is also caught as a fall.
        int previous = 0;
        for (int raw = 0; raw < table.rows.size(); ++raw) {
            const QString cell = table.value(raw, s.normColumn);
            int value = 0;
            const QString where = QStringLiteral("%1: column %2, raw %3").arg(name, s.normColumn).arg(raw);
            if (!isWholeNumber(cell, &value)) {
                c.fail(QStringLiteral("%1: \"%2\" is not a whole number").arg(where, cell));
                // Without a number there is nothing to compare the next row with, so the rest of
                // this column is skipped; the other columns are still checked.
                break;
            }
            if (raw == 0 && value != 0)
                c.fail(QStringLiteral("%1: %2, expected 0").arg(where).arg(value));
            // Equal neighbours are allowed, so a column may stay level over several raw scores but
            // may not drop.
            if (value < previous)
                c.fail(QStringLiteral("%1: %2 falls below %3").arg(where).arg(value).arg(previous));
            if (value > top)
                c.fail(QStringLiteral("%1: %2 is above the top of the scale (%3)").arg(where).arg(value).arg(top));
            // From the highest reachable raw score on, the column must stay at its top: scale 1
            // reaches 23, so its rows from 23 must all hold 115. The last condition drops the test
            // when the table ends before that score, as a 33-row table does for Z, whose 33
            // entries of weight 1 reach 33.
            if (raw >= reach && value != top && reach < table.rows.size())
                c.fail(QStringLiteral("%1: %2, expected the top value %3 from the highest reachable raw score %4")
                           .arg(where)
                           .arg(value)
                           .arg(top)
                           .arg(reach));
            previous = value;
        }
    }
    c.passIfClean(m, QStringLiteral("%1: rows 0..%2, rising from 0 to the top of each scale").arg(name).arg(rows - 1));
}

// With amounts set, the values are corrections that may stay level or fall but not rise, and one
// band must be 0. Without it they are base rates, which must rise from row to row. The bounds
// first and last are inclusive.
void checkBands(Checker& c, const QList<Band>& bands, const QString& name, int count, int first, int last, bool amounts)
{
    const qsizetype m = c.mark();
    if (bands.size() != count)
        c.fail(QStringLiteral("%1: %2 rows, expected %3").arg(name).arg(bands.size()).arg(count));
    // The wrong row count is already reported, and first() and last() below must not be called on
    // an empty list.
    if (bands.isEmpty())
        return;
    if (bands.first().low != first)
        c.fail(QStringLiteral("%1: starts at %2, expected %3").arg(name).arg(bands.first().low).arg(first));
    if (bands.last().high != last)
        c.fail(QStringLiteral("%1: ends at %2, expected %3").arg(name).arg(bands.last().high).arg(last));
    int zeroBands = 0;
    for (int i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        const QString where = QStringLiteral("%1: row %2 (%3..%4)").arg(name).arg(i + 1).arg(b.low).arg(b.high);
        if (b.low > b.high)
            c.fail(QStringLiteral("%1: low above high").arg(where));
        if (!b.value.isWhole())
            c.fail(QStringLiteral("%1: %2 is not a whole number").arg(where, b.value.toString()));
        // Together with the checks of both ends, this makes the bands cover the range without gap
        // or overlap. After a row ending at 40 the next must start at 41: 40 would match two rows
        // and 42 would leave 41 without one.
        if (i > 0 && b.low != bands[i - 1].high + 1)
            c.fail(QStringLiteral("%1: does not follow the previous row's high %2").arg(where).arg(bands[i - 1].high));
        if (amounts) {
            if (i > 0 && b.value > bands[i - 1].value)
                c.fail(QStringLiteral("%1: amount %2 rises above %3")
                           .arg(where, b.value.toString(), bands[i - 1].value.toString()));
            if (b.value == Decimal())
                ++zeroBands;
        } else if (i > 0 && b.value <= bands[i - 1].value) {
            // Equal values fail here too, unlike amounts, where neighbouring bands may share a
            // value.
            c.fail(QStringLiteral("%1: base rate %2 does not rise").arg(where, b.value.toString()));
        }
    }
    // As amounts never rise, the single zero band separates the positive corrections before it
    // from the negative ones after it.
    if (amounts && zeroBands != 1)
        c.fail(QStringLiteral("%1: %2 bands with amount 0, expected exactly one").arg(name).arg(zeroBands));
    c.passIfClean(m, QStringLiteral("%1: %2 contiguous rows from %3 to %4").arg(name).arg(count).arg(first).arg(last));
}

void checkConstants(Checker& c, const ScoringTables& t)
{
    const qsizetype m = c.mark();
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 2; ++k) {
            const Decimal f = t.adFractions[size_t(g)][size_t(k)];
            // Both ends are allowed: a fraction of 0 or of 1 passes.
            if (f < Decimal() || f > Decimal::fromInt(1))
                c.fail(QStringLiteral("adFractions: category %1 group %2 is %3, expected 0 to 1")
                           .arg(g)
                           .arg(k + 1)
                           .arg(f.toString()));
        }
    }
    const char* columns[] = {"SS", "CC", "PP"};
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 3; ++k) {
            const Decimal v = t.inpatientIncrements[size_t(r)][size_t(k)];
            // Zero is rejected as well as negatives and fractions, so each increment must be at
            // least 1.
            if (!v.isWhole() || v <= Decimal())
                c.fail(QStringLiteral("inpatientIncrements: category %1 %2 is %3, expected a positive whole number")
                           .arg(r + 1)
                           .arg(QString::fromLatin1(columns[k]))
                           .arg(v.toString()));
        }
    }
    if (!t.denialComplaintIncrement.isWhole() || t.denialComplaintIncrement <= Decimal())
        c.fail(QStringLiteral("denialComplaintIncrement: %1, expected a positive whole number")
                   .arg(t.denialComplaintIncrement.toString()));
    // A divisor need not be whole, unlike the increments, but zero cannot be divided by and a
    // negative one would turn the sign of the result.
    if (t.desirabilityDebasementDivisor <= Decimal())
        c.fail(QStringLiteral("desirabilityDebasementDivisor: %1, expected a positive number")
                   .arg(t.desirabilityDebasementDivisor.toString()));
    c.passIfClean(m, QStringLiteral("constants: six fractions in 0..1, positive increments and divisor"));
}

void checkParagraphs(Checker& c, const InventoryContent& content)
{
    const qsizetype m = c.mark();
    QSet<QString> expected;
    for (const char* code : kParagraphCodes)
        expected.insert(QString::fromLatin1(code));
    QSet<QString> seen;
    for (const auto& [code, text] : content.paragraphs) {
        if (!expected.contains(code))
            c.fail(QStringLiteral("paragraphs: unexpected code \"%1\"").arg(code));
        if (seen.contains(code))
            c.fail(QStringLiteral("paragraphs: code %1 appears twice").arg(code));
        // The code is noted even when its text turns out empty, so an empty paragraph is not
        // reported a second time as missing.
        seen.insert(code);
        if (text.trimmed().isEmpty())
            c.fail(QStringLiteral("paragraphs: %1 is empty").arg(code));
        if (!fitsWindows1256(text))
            c.fail(QStringLiteral("paragraphs: %1 has a character outside Windows-1256").arg(code));
    }
    // QSet has no fixed order, so the order of these lines can vary between runs when several
    // paragraphs are missing.
    for (const QString& code : expected) {
        if (!seen.contains(code))
            c.fail(QStringLiteral("paragraphs: no paragraph for %1").arg(code));
    }
    c.passIfClean(m, QStringLiteral("paragraphs: one for each of the 24 scales"));
}

void checkTexts(Checker& c, const InventoryContent& content)
{
    const qsizetype m = c.mark();
    // The first member of each pair is the name used in the failure line; the second is the text
    // being checked.
    const QList<QPair<const char*, QString>> texts = {{"testTitle", content.testTitle},
                                                      {"testInstructions", content.testInstructions},
                                                      {"workbookSheet", content.workbookSheet},
                                                      {"workbookMarker", content.workbookMarker}};
    for (const auto& [name, text] : texts) {
        if (text.trimmed().isEmpty())
            c.fail(QStringLiteral("texts: %1 is empty").arg(QString::fromLatin1(name)));
        else if (!fitsWindows1256(text))
            c.fail(QStringLiteral("texts: %1 has a character outside Windows-1256").arg(QString::fromLatin1(name)));
    }
    // This is worded as an items failure, but it withholds the passed line of the texts group.
    if (content.itemText(77) == content.itemText(78))
        c.fail(QStringLiteral("items: items 77 and 78 must differ"));
    c.passIfClean(m, QStringLiteral("texts: start page, instructions and workbook settings"));
}

// "#RRGGBB" as three channels in 0..1; nullopt for anything else.
std::optional<std::array<double, 3>> parseColour(const QString& text)
{
    // The length test comes first, so text[0] is never read from an empty string and short forms
    // such as "#FFF" are refused.
    if (text.size() != 7 || text[0] != u'#')
        return std::nullopt;
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Red is in the top byte and blue in the lowest: "#FF8000" gives 1.0, 128 / 255 = 0.502 and
    // 0.0.
    return std::array<double, 3>{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const std::array<double, 3>& c)
{
    // Converts a gamma-coded sRGB channel to linear light, with a straight line near black and a
    // power curve above it. The weights below add up to 1, so black gives 0 and white gives 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
}

double contrast(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant, and the 0.05
    // keeps the divisor above zero for black. Black and white give 1.05 / 0.05 = 21, the maximum;
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void checkSkins(Checker& c, const InventoryContent& content)
{
    const qsizetype m = c.mark();
    if (content.skins.size() != schema::kSkinCount)
        c.fail(QStringLiteral("skins: %1 skins, expected %2").arg(content.skins.size()).arg(schema::kSkinCount));
    // Each pair is a foreground and the background it is read on. The general text colour appears
    // twice because it must be readable on both window and panel.
    const QList<QPair<QString, QString>> pairs = {
        {"text", "window"}, {"text", "panel"}, {"buttonText", "button"}, {"inputText", "input"}};
    for (int i = 0; i < content.skins.size(); ++i) {
        const SkinColours& skin = content.skins[i];
        // Skins are numbered from 1 in list order, so a gap, a repeat or a swapped row shows up
        // here.
        if (skin.number != i + 1)
            c.fail(QStringLiteral("skins: row %1 is numbered %2").arg(i + 1).arg(skin.number));
        // Every colour of the skin must parse, including those that take no part in the contrast
        // pairs.
        for (auto it = skin.colours.cbegin(); it != skin.colours.cend(); ++it) {
            if (!parseColour(it.value()))
                c.fail(QStringLiteral("skins: skin %1 %2 \"%3\" is not a colour")
                           .arg(skin.number)
                           .arg(it.key(), it.value()));
        }
        for (const auto& [front, back] : pairs) {
            const auto fg = parseColour(skin.colours.value(front));
            const auto bg = parseColour(skin.colours.value(back));
            // A ratio needs both colours. One that is present but unreadable has already been
            // reported by the loop above.
            if (!fg || !bg)
                continue;
            const double ratio = contrast(*fg, *bg);
            // 4.5 is the accessibility guidelines' minimum for normal text. On white, #767676
            // passes with 4.54 and #777777 fails with 4.48.
            if (ratio < 4.5)
                c.fail(QStringLiteral("skins: skin %1 %2 on %3 has contrast %4, expected at least 4.5")
                           .arg(skin.number)
                           .arg(front, back)
                           .arg(ratio, 0, 'f', 2));
        }
    }
    if (!content.skinTemplate.contains(QStringLiteral("{{window}}")))
        c.fail(QStringLiteral("skins: the style sheet template uses no {{window}} colour"));
    c.passIfClean(m, QStringLiteral("skins: 48 colour schemes with readable contrast"));
}

} // namespace

bool fitsWindows1256(const QString& text)
{
    // The characters that Windows-1256 encodes in its upper half, from byte 0x80 on. The Persian
    // letters U+067E and U+06A9 are among them, but the Persian yeh U+06CC is not, so texts must
    // use the Arabic yeh U+064A.
    static const QSet<char16_t> upper = {
        0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152,
        0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122,
        0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
        0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
        0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1,
        0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D,
        0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639,
        0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4,
        0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2};
    for (QChar ch : text) {
        // All of ASCII passes without a lookup. The loop goes by UTF-16 units, so a character
        // beyond U+FFFF arrives as two surrogates, neither of which is in the set, and the text is
        // refused. An empty text fits.
        if (ch.unicode() >= 0x80 && !upper.contains(ch.unicode()))
            return false;
    }
    return true;
}

CheckReport checkContent(const InventoryContent& content)
{
    // The groups do not depend on one another's results, so their order only sets the order of the
    // report's lines.
    Checker c;
    checkItems(c, content);
    checkKey(c, content);
    checkNorms(c, content, content.maleNorms, QStringLiteral("norms-male"), kMaleRows);
    checkNorms(c, content, content.femaleNorms, QStringLiteral("norms-female"), kFemaleRows);
    // Base rates must rise strictly over 34 to 252 here, while the two disclosure tables below
    // hold amounts over 34 to 178, split into 32 and 16 bands.
    checkBands(c, content.tables.xTable, QStringLiteral("xTable"), 30, 34, 252, false);
    checkBands(c, content.tables.disclosure1, QStringLiteral("disclosure1"), 32, 34, 178, true);
    checkBands(c, content.tables.disclosure2, QStringLiteral("disclosure2"), 16, 34, 178, true);
    checkConstants(c, content.tables);
    checkParagraphs(c, content);
    checkTexts(c, content);
    checkSkins(c, content);
    return c.report;
}

CheckReport checkInstalledContent(const QString& folder)
{
    Checker c;
    qsizetype m = c.mark();
    for (const QString& problem : installationProblems(folder))
        c.fail(QStringLiteral("installation: ") + problem);
    // The databases are opened below only when no file or table was found missing, so the counts
    // never run on an incomplete installation.
    if (!c.report.ok())
        return c.report;
    c.passIfClean(m, QStringLiteral("installation: every database file and table of %1").arg(folder));

    // A fresh mark starts the second group, which passes or fails apart from the file and table
    // check.
    m = c.mark();
    QString error;
    auto main = Database::open(programPath(folder, schema::fileName(DbFile::Main)), &error);
    auto norms = Database::open(programPath(folder, schema::fileName(DbFile::Norms)), &error);
    auto library = Database::open(programPath(folder, schema::fileName(DbFile::Library)), &error);
    // All three databases are needed for the counts, so one that does not open ends the check with
    // a single failure line.
    if (!main || !norms || !library) {
        c.fail(QStringLiteral("installation: ") + error);
        return c.report;
    }
    // The function takes the highest raw scores, 33 and 32, whereas the table below expects row
    // counts, 34 and 33, because raw score 0 has a row too.
    const InstalledContentCounts n = countInstalledContent(*main, *norms, *library, kMaleRows - 1, kFemaleRows - 1);
    const struct {
        const char* what;
        qint64 found;
        qint64 expected;
    } counts[] = {
        {"QUS: item texts 1..175", n.itemTexts, answers::kItemCount},
        {"BRMail: rows for raw scores 0..33", n.maleNormRows, kMaleRows},
        {"BRFemail: rows for raw scores 0..32", n.femaleNormRows, kFemaleRows},
        {"Test: the show-logo row", n.testRows, 1},
        {"Sort1..Sort4: 24 scale rows", n.workRows, 24},
        {"Taff: 24 paragraphs", n.paragraphs, 24},
    };
    // Counts must match exactly, so surplus rows fail as well as missing ones. The failure line
    // gives only the number found, as the description names what was wanted.
    for (const auto& row : counts) {
        if (row.found != row.expected)
            c.fail(QStringLiteral("installation: %1: found %2").arg(QString::fromLatin1(row.what)).arg(row.found));
    }
    // Skin files are numbered from 1, as the skins in the content are, and only their presence is
    // tested here.
    for (int n = 1; n <= schema::kSkinCount; ++n) {
        if (!QFile::exists(programPath(folder, QStringLiteral("skin/%1.skn").arg(n))))
            c.fail(QStringLiteral("installation: skin/%1.skn is missing").arg(n));
    }
    c.passIfClean(m, QStringLiteral("installation: item texts, norm rows, work tables, paragraphs and 48 skins"));
    return c.report;
}

} // namespace velor
