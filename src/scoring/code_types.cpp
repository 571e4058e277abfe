/*
 * Ranks the 24 final texts by base rate within four families and puts their scale codes into band
 * slots, from which the two code lines are built. The first two families share the personality
 * slots and the last two the syndrome slots, each pair split at slot 5. codeBand() applies the
 * same limits to a single number.
 */
#include "scoring/code_types.h"

#include "common/decimal.h"
#include "common/scale_catalogue.h"

#include <algorithm>
#include <vector>

namespace velor {

namespace {

struct Family {
    int firstIndex; // into finalTexts
    int count;
    bool personality;
    bool syndromeSlots;
    int firstSlot;
};

// Sort1 .. Sort4 of the code-type work tables.
constexpr Family kFamilies[] = {
    {0, 11, true, false, 0},
    {11, 3, false, false, 5},
    {14, 7, false, true, 0},
    {21, 3, false, true, 5},
};

// The limits join up only for whole numbers: 60.5 lies between bands 3 and 2 and gives -1. A rate
// of 85 is band 0 in the personality family but band 1 in the others.
int band(Decimal b, bool personality)
{
    const auto w = [](int n) { return Decimal::fromInt(n); };
    if (personality ? b > w(84) : b > w(85))
        return 0;
    if (b >= w(75) && (personality ? b <= w(84) : b <= w(85)))
        return 1;
    if (b >= w(61) && b <= w(74))
        return 2;
    if (b >= w(31) && b <= w(60))
        return 3;
    if (b < w(31))
        return 4;
    return -1;
}

// Uses slots 0 to 6; slots 7 to 9 are filled but do not appear in the line.
QString line(const std::array<QString, 10>& s)
{
    return u' ' + s[0] + "**" + s[1] + u'*' + s[2] + " + " + s[3] + "''" + s[4] + " //" + u' ' + s[5] + " *" + "* " +
           s[6] + " * " + " /" + "/ ";
}

} // namespace

int codeBand(double baseRate, bool personalityFamily)
{
    return band(Decimal::fromDouble(baseRate), personalityFamily);
}

CodeTypes computeCodeTypes(const std::array<QString, 24>& finalTexts)
{
    CodeTypes result;
    for (const Family& family : kFamilies) {
        std::vector<std::pair<Decimal, int>> rows; // base rate, index
        for (int i = 0; i < family.count; ++i) {
            const int index = family.firstIndex + i;
            rows.push_back({leadingNumber(finalTexts[size_t(index)]), index});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::array<QString, 10>& slotTexts = family.syndromeSlots ? result.syndromeSlots : result.personalitySlots;
        for (const auto& [baseRate, index] : rows) {
            const int b = band(baseRate, family.personality);
            if (b < 0)
                continue;
            // For example, a rate of 80 at index 11 is band 1 in a family starting at slot 5, so
            // its code goes to personalitySlots[6].
            slotTexts[size_t(family.firstSlot + b)] += u' ' + catalogue::at(index + 3).code;
            if (family.personality && b <= 1)
                result.personalityElevated = true;
        }
    }
    // The dashes wait until all families are done, because codes are appended to whatever a slot
    // already holds.
    for (auto* slotTexts : {&result.personalitySlots, &result.syndromeSlots}) {
        for (QString& slot : *slotTexts) {
            if (slot.isEmpty())
                slot = QStringLiteral("-");
        }
    }
    result.personalityLine = line(result.personalitySlots);
    result.syndromeLine = line(result.syndromeSlots);
    return result;
}

} // namespace velor
