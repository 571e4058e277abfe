/*
 * Guards the fixed table of 27 scales and the mappings built on it: position, code, database
 * column, category and the differently ordered index arrays. Position in the profile order is the
 * common key, and the other numberings are checked by converting from or to it. Captions are
 * compared character by character, so their spacing and spelling are part of what is fixed.
 */
#include "common/scale_catalogue.h"

#include <QSet>
#include <gtest/gtest.h>

namespace catalogue = velor::catalogue;

namespace {

TEST(ScaleCatalogue, PositionsFollowTheProfileOrder)
{
    const QStringList order = {"X", "Y", "Z", "1", "2A", "2B", "3", "4", "5", "6A", "6B", "7",  "8A", "8B",
                               "S", "C", "P", "A", "H",  "N",  "D", "B", "T", "R",  "SS", "CC", "PP"};
    // Stops the test on a size mismatch, because the loop below uses every index of `order` as a
    // catalogue position.
    ASSERT_EQ(order.size(), catalogue::kScaleCount);
    for (int p = 0; p < order.size(); ++p) {
        EXPECT_EQ(catalogue::at(p).code, order[p]);
        EXPECT_EQ(catalogue::at(p).position, p);
        EXPECT_EQ(catalogue::positionOf(order[p]), p);
    }
    EXPECT_EQ(catalogue::positionOf(u"D"), 20);
    EXPECT_EQ(catalogue::positionOf(u"B"), 21);
}

TEST(ScaleCatalogue, CodesAreWholeCaseSensitiveStrings)
{
    // Lookups return pointers into the catalogue, so unequal addresses mean that S and SS are
    // separate entries and neither is found as a prefix of the other.
    EXPECT_NE(catalogue::find(u"S"), catalogue::find(u"SS"));
    EXPECT_NE(catalogue::find(u"C"), catalogue::find(u"CC"));
    EXPECT_NE(catalogue::find(u"P"), catalogue::find(u"PP"));
    EXPECT_EQ(catalogue::find(u"s"), nullptr);
    EXPECT_EQ(catalogue::find(u"V"), nullptr);
    // Column names do not simply repeat the code: S is stored under "s", yet the final column of
    // 2A keeps its capital. The dereference is valid only for a known code; V yields an empty
    // result.
    EXPECT_EQ(*catalogue::normColumn(u"S"), "s");
    EXPECT_EQ(*catalogue::normColumn(u"SS"), "ss");
    EXPECT_EQ(*catalogue::finalColumn(u"X"), "x");
    EXPECT_EQ(*catalogue::finalColumn(u"2A"), "2A");
    EXPECT_FALSE(catalogue::normColumn(u"V"));
    EXPECT_FALSE(catalogue::finalColumn(u"V"));
}

TEST(ScaleCatalogue, ColumnsAreDistinctEvenWithoutCase)
{
    // The databases match column names without regard to case.
    QSet<QString> norm, final;
    // Lower-casing makes names that differ only in case collapse into one set element, which would
    // leave the set smaller than the scale count.
    for (const velor::Scale& s : catalogue::scales()) {
        norm.insert(s.normColumn.toLower());
        final.insert(s.finalColumn.toLower());
    }
    EXPECT_EQ(norm.size(), catalogue::kScaleCount);
    EXPECT_EQ(final.size(), catalogue::kScaleCount);
}

TEST(ScaleCatalogue, CategoriesCoverEveryScaleOnceInOrder)
{
    // Positions are joined in category order. Comparing the joined list with 0, 1, 2 and so on
    // catches a missing, repeated or misplaced scale in one pass.
    QList<int> all;
    for (const velor::CategoryInfo& c : catalogue::categories()) {
        for (int p : c.positions) {
            EXPECT_EQ(catalogue::at(p).category, c.category);
            all << p;
        }
    }
    ASSERT_EQ(all.size(), catalogue::kScaleCount);
    for (int p = 0; p < all.size(); ++p)
        EXPECT_EQ(all[p], p);
    EXPECT_EQ(catalogue::categories().at(1).persianHeading, QStringLiteral("الگوهاي  باليني  شخصيت  "));
}

TEST(ScaleCatalogue, IndexMapsOfTheWindows)
{
    // Stage arrays count from one: X at position 0 has element 1, PP at position 26 has element
    // 27.
    EXPECT_EQ(catalogue::stageArrayIndex(catalogue::X), 1);
    EXPECT_EQ(catalogue::stageArrayIndex(catalogue::PP), 27);
    // The caption array lists B under element 21 and D under 22.
    EXPECT_EQ(catalogue::captionArrayIndex(catalogue::B), 21);
    EXPECT_EQ(catalogue::captionArrayIndex(catalogue::D), 22);
    EXPECT_EQ(catalogue::captionArrayIndex(catalogue::T), 23);
    // The profile's name array: 1..PP first, then X, Z, Y.
    EXPECT_EQ(catalogue::profileNameIndex(catalogue::P1), 0);
    EXPECT_EQ(catalogue::profileNameIndex(catalogue::PP), 23);
    EXPECT_EQ(catalogue::positionOfProfileNameIndex(24), catalogue::X);
    EXPECT_EQ(catalogue::at(catalogue::positionOfProfileNameIndex(25)).englishName, "DEBASEMENT");
    EXPECT_EQ(catalogue::at(catalogue::positionOfProfileNameIndex(26)).englishName, "DESIRABILITY");
    for (int p = 0; p < catalogue::kScaleCount; ++p)
        EXPECT_EQ(catalogue::positionOfProfileNameIndex(catalogue::profileNameIndex(p)), p);
}

TEST(ScaleCatalogue, CaptionsAndStages)
{
    EXPECT_EQ(catalogue::scoreTableCode(catalogue::P1), " 1");
    // Table caption and name are stored separately: for X they differ by a final letter, for 2A
    // they are equal.
    EXPECT_EQ(catalogue::at(catalogue::X).tableCaption, QStringLiteral("افشاء"));
    EXPECT_EQ(catalogue::at(catalogue::X).persianName, QStringLiteral("افشا"));
    EXPECT_EQ(catalogue::at(catalogue::P2A).tableCaption, catalogue::at(catalogue::P2A).persianName);
    EXPECT_EQ(catalogue::at(catalogue::P7).tableCaption, QStringLiteral("وسو اسي"));
    ASSERT_EQ(catalogue::stages().size(), 9);
    EXPECT_EQ(catalogue::stages().at(3).columnHeader, "BR/1.2X");
    EXPECT_EQ(catalogue::stages().at(3).buttonCaption, "BR/1.2x");
    EXPECT_EQ(catalogue::stages().at(8).columnHeader, QStringLiteral("BR نهايي"));
}

} // namespace
