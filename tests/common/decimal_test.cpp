/*
 * Exercises a fixed-point decimal type through its text form: values come in from strings, whole
 * numbers, units or a double, and the results are compared as printed text, so value and
 * formatting are checked together. The text parser also feeds the rounding and arithmetic tests,
 * so a parsing failure can make those fail too.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

using velor::Decimal;

namespace {

struct LeadingCase {
    const char* text;
    const char* expected;
};

TEST(LeadingNumber, TakesTheLongestLeadingDecimal)
{
    // Values keep six decimals and ties go to even: 0.0000005 is half a unit and becomes 0, while
    // 0.0000015 is one and a half units and becomes 0.000002.
    const LeadingCase cases[] = {
        {"2", "2"},
        {" 2", "2"},
        {"  81.75abc", "81.75"},
        {"-2.5", "-2.5"},
        {"+7", "7"},
        {"007", "7"},
        {".5", "0.5"},
        {"5.", "5"},
        {"", "0"},
        {"abc", "0"},
        {" ", "0"},
        {"-", "0"},
        {"1 2", "1"},
        {"3x4", "3"},
        {"1.2.3", "1.2"},
        {"0.0000005", "0"},
        {"0.0000015", "0.000002"},
        {"\t12", "12"},
    };
    for (const LeadingCase& c : cases) {
        EXPECT_EQ(velor::leadingNumber(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.expected))
            << "text: '" << c.text << "'";
    }
    // Text without a number also parses to 0, so this query is what tells "abc" from a real zero.
    EXPECT_FALSE(Decimal::hasLeadingNumber(u"abc"));
    EXPECT_FALSE(Decimal::hasLeadingNumber(u""));
    EXPECT_TRUE(Decimal::hasLeadingNumber(u" -3"));
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // Negative halves follow the same rule, and -0.5 must print as 0 without a sign.
    const LeadingCase cases[] = {
        {"84.5", "84"},   {"85.5", "86"}, {"84.49", "84"}, {"2.5", "2"},      {"1.5", "2"},
        {"-2.5", "-2"},   {"-1.5", "-2"}, {"-0.5", "0"},   {"0.5", "0"},      {"113.4", "113"},
        {"-12.5", "-12"}, {"14", "14"},   {"81.75", "82"}, {"-81.75", "-82"},
    };
    for (const LeadingCase& c : cases) {
        EXPECT_EQ(velor::leadingNumber(QString::fromUtf8(c.text)).roundHalfEven().toString(),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(DecimalArithmetic, StaysExact)
{
    const Decimal fraction = velor::leadingNumber(u"0.35");
    // 0.35 x 15 = 5.25 exactly; 86 - 5.25 = 80.75, and 0.1 + 0.2 is exactly 0.3.
    EXPECT_EQ((Decimal::fromInt(86) - fraction * Decimal::fromInt(15)).toString(), "80.75");
    EXPECT_EQ((velor::leadingNumber(u"0.1") + velor::leadingNumber(u"0.2")).toString(), "0.3");
    // A unit is one millionth: 670000 units are 0.67, times 20 is 13.4, plus 100 is 113.4.
    EXPECT_EQ((Decimal::fromInt(100) + Decimal::fromUnits(670000) * Decimal::fromInt(20)).toString(), "113.4");
    // A binary double cannot hold 0.3 exactly, so the conversion has to round to the nearest unit.
    EXPECT_EQ(Decimal::fromDouble(0.3).toString(), "0.3");
    // Division rounds its exact quotient: 10 / 4 = 2.5 -> 2, -10 / 4 -> -2, 14 / 3 = 4.67 -> 5.
    EXPECT_EQ(Decimal::divideRoundHalfEven(Decimal::fromInt(10), Decimal::fromInt(4)).toString(), "2");
    EXPECT_EQ(Decimal::divideRoundHalfEven(Decimal::fromInt(-10), Decimal::fromInt(4)).toString(), "-2");
    EXPECT_EQ(Decimal::divideRoundHalfEven(Decimal::fromInt(14), Decimal::fromInt(3)).toString(), "5");
    // The quotient -7.5 lies between -8 and -7, and -8 is the even one.
    EXPECT_EQ(Decimal::divideRoundHalfEven(Decimal::fromInt(-15), Decimal::fromInt(2)).toString(), "-8");
}

} // namespace
