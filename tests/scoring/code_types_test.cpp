/*
 * Checks how computeCodeTypes sorts 24 base-rate texts into bands and prints them as a personality
 * line and a syndrome line. The profile helper fills in the scales a test leaves out, so a case
 * states just the values it is about. The tests compare whole lines for two profiles, then the
 * slot a scale lands in at the band limits.
 */
#include "scoring/code_types.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace velor;

namespace {

// Base-rate texts of scales 1..PP; unnamed scales get `rest`.
std::array<QString, 24> profile(const QMap<QString, QString>& values, const QString& rest = "0")
{
    // The position in this list is the scale's index in the array, so the order must match what
    // computeCodeTypes expects. A key that is not listed here is silently ignored.
    static const QStringList codes = {"1", "2A", "2B", "3", "4", "5", "6A", "6B", "7", "8A", "8B", "S",
                                      "C", "P",  "A",  "H", "N", "D", "B",  "T",  "R", "SS", "CC", "PP"};
    std::array<QString, 24> texts;
    for (int i = 0; i < 24; ++i)
        texts[size_t(i)] = values.value(codes[i], rest);
    return texts;
}

TEST(CodeTypes, LinesOfTheReferenceProfiles)
{
    const CodeTypes mixed = computeCodeTypes(profile({{"2A", "90"},
                                                      {"8A", "87"},
                                                      {"3", "80"},
                                                      {"2B", "70"},
                                                      {"1", "65"},
                                                      {"4", "50"},
                                                      {"5", "45"},
                                                      {"6A", "40"},
                                                      {"6B", "35"},
                                                      {"7", "33"},
                                                      {"8B", "20"},
                                                      {"C", "80"},
                                                      {"S", "60"},
                                                      {"P", "50"}}));
    // Within a band the higher value comes first: 2B (70) precedes 1 (65), although 1 is the
    // earlier scale.
    EXPECT_EQ(mixed.personalityLine, "  2A 8A** 3* 2B 1 +  4 5 6A 6B 7'' 8B // - **  C *  // ");
    EXPECT_TRUE(mixed.personalityElevated);
    EXPECT_EQ(mixed.personalitySlots[5], "-");
    EXPECT_EQ(mixed.personalitySlots[6], " C");
    EXPECT_EQ(mixed.personalitySlots[8], " S P"); // filled, though no line shows it

    const CodeTypes zero = computeCodeTypes(profile({}));
    // With equal values the scales keep their profile order, and bands without a scale print a
    // dash.
    EXPECT_EQ(zero.personalityLine, " -**-*- + -'' 1 2A 2B 3 4 5 6A 6B 7 8A 8B // - ** - *  // ");
    EXPECT_EQ(zero.syndromeLine, " -**-*- + -'' A H N D B T R // - ** - *  // ");
    EXPECT_FALSE(zero.personalityElevated);
    EXPECT_EQ(zero.personalitySlots[9], " S C P");
    EXPECT_EQ(zero.syndromeSlots[9], " SS CC PP");
}

TEST(CodeTypes, BandEdges)
{
    // The top band starts at 85 for 2A but at 86 for S and A, so 85 puts those two one slot lower.
    // Text that is not a number and negative values land in the lowest band.
    const struct {
        QString scale;
        QString value;
        int slot;
        bool syndrome;
    } cases[] = {
        {"2A", "85", 0, false}, {"2A", "84", 1, false},  {"2A", "75", 1, false}, {"2A", "74", 2, false},
        {"2A", "61", 2, false}, {"2A", "60", 3, false},  {"2A", "31", 3, false}, {"2A", "30", 4, false},
        {"S", "85", 6, false},  {"S", "86", 5, false},   {"A", "85", 1, true},   {"A", "86", 0, true},
        {"CC", "75", 6, true},  {"2A", "abc", 4, false}, {"2A", "-5", 4, false},
    };
    for (const auto& c : cases) {
        // The other scales sit at 50, well inside a middle band and away from the limits under
        // test.
        const CodeTypes codes = computeCodeTypes(profile({{c.scale, c.value}}, "50"));
        const auto& slotTexts = c.syndrome ? codes.syndromeSlots : codes.personalitySlots;
        // Splitting compares whole codes, so S is not found in SS, nor A in 2A.
        EXPECT_TRUE(slotTexts[size_t(c.slot)].split(' ').contains(c.scale))
            << c.scale.toStdString() << "=" << c.value.toStdString() << " slot " << c.slot << ": \""
            << slotTexts[size_t(c.slot)].toStdString() << "\"";
    }
    // Between bands a scale is placed nowhere and is missing from the lines.
    const CodeTypes between = computeCodeTypes(profile({{"2A", "74.5"}, {"H", "60.5"}}, "50"));
    EXPECT_FALSE(between.personalityLine.split(' ').contains("2A"));
    EXPECT_FALSE(between.syndromeLine.split(' ').contains("H"));
    // Leaving H at 50 gives the same personality line, so a syndrome scale's value does not affect
    // it here.
    EXPECT_EQ(computeCodeTypes(profile({{"2A", "74.5"}}, "50")).personalityLine, between.personalityLine);
}

} // namespace
