#pragma once

#include <QString>
#include <array>

namespace velor {

// The two code lines of a profile and the work slots the interpretation reads.
struct CodeTypes {
    std::array<QString, 10> personalitySlots; // 0..4 scales 1..8B by band, 5..9 S, C, P
    std::array<QString, 10> syndromeSlots;    // 0..4 scales A..R, 5..9 SS, CC, PP
    bool personalityElevated = false;         // some scale 1..8B in band 0 or 1
    QString personalityLine;
    QString syndromeLine;
};

// From the final base-rate texts of scale positions 3..26 (index 0 = scale 1), as the profile shows them.
// Scales are ranked by descending base rate; equal ones keep their profile order.
CodeTypes computeCodeTypes(const std::array<QString, 24>& finalTexts);

// The band (0..4) of a base rate in the personality family or the other families; -1 when it falls
// between bands (for example 74.5).
int codeBand(double baseRate, bool personalityFamily);

} // namespace velor
