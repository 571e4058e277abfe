/*
 * Checks the text rules between what a user or a workbook supplies and what the database holds:
 * answer digits, the table of an item, examinee codes and a vocabulary term. Each function is
 * called directly on literals, so the tests share no state and need no database.
 */
#include "common/digits.h"
#include "storage/answer_encoding.h"
#include "storage/examinee.h"

#include <gtest/gtest.h>

namespace answers = velor::answers;

namespace {

TEST(AnswerEncoding, SheetDigitsAreTheOppositeOfStoredAnswers)
{
    // 1 and 2 change places, while "0" and empty text both become empty; on the way back empty
    // text is shown as "0".
    const std::pair<const char*, const char*> typed[] = {{"1", "2"}, {"2", "1"}, {"0", ""}, {"", ""}};
    for (const auto& [digit, stored] : typed) {
        EXPECT_EQ(answers::storedFromSheetDigit(digit), QString(stored)) << digit;
    }
    const std::pair<const char*, const char*> shown[] = {{"2", "1"}, {"1", "2"}, {"", "0"}};
    for (const auto& [stored, digit] : shown)
        EXPECT_EQ(answers::sheetDigitFromStored(stored), QString(digit)) << stored;
}

TEST(AnswerEncoding, WorkbookValuesAreRecoded)
{
    // A leading blank and a decimal form are accepted, but "12" is not cut to its first digit: it
    // gives empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "2"}, {"2", "1"}, {"", ""}, {"1.0", "2"}, {" 2", "1"}, {"3", ""}, {"0", ""}, {"x", ""}, {"12", ""},
    };
    for (const auto& [cell, stored] : cases)
        EXPECT_EQ(answers::storedFromWorkbookValue(cell), QString(stored)) << cell;
}

TEST(AnswerEncoding, ItemsSplitBetweenTheTwoTables)
{
    EXPECT_EQ(answers::tableOf(1), "Answer");
    EXPECT_EQ(answers::tableOf(100), "Answer");
    EXPECT_EQ(answers::tableOf(101), "B2");
    EXPECT_EQ(answers::tableOf(175), "B2");
    EXPECT_EQ(answers::fieldOf(37), "37");
}

TEST(ExamineeCode, DigitsOnlyAndNeverEmpty)
{
    EXPECT_TRUE(velor::isExamineeCode("007"));
    EXPECT_TRUE(velor::isExamineeCode("7"));
    EXPECT_FALSE(velor::isExamineeCode(""));
    EXPECT_FALSE(velor::isExamineeCode(" 7"));
    EXPECT_FALSE(velor::isExamineeCode("7a"));
    EXPECT_FALSE(velor::isExamineeCode(QStringLiteral("۷")));
    // Persian and Arabic-Indic digits typed by a user become ASCII before they are checked or stored.
    EXPECT_EQ(velor::normalizeDigits(QStringLiteral("۰۰۷")), "007");
    EXPECT_EQ(velor::normalizeDigits(QStringLiteral("١٨ a")), "18 a");
    EXPECT_EQ(velor::vocab::inpatientCategory(QStringLiteral("بستري بيش از چهار هفته")), 3);
    // Text that matches no category gives -1.
    EXPECT_EQ(velor::vocab::inpatientCategory(""), -1);
}

} // namespace
