/*
 * Pins the Persian calendar functions from both sides: known Gregorian dates are turned into text,
 * and typed text is turned back into year, month and day. Fixed tables cover the formats, leap
 * years and refusals, while a walk of consecutive days covers what lies between the listed dates.
 * Leap years tie the tests together, since they decide whether month 12 ends on day 29 or 30 and
 * so which typed dates exist.
 */
#include "registry/persian_calendar.h"

#include <array>
#include <gtest/gtest.h>

namespace persian = velor::persian;

namespace {

struct DateCase {
    QDate date;
    int format;
    const char* expected;
};

TEST(PersianCalendar, ConvertsTheReferenceDates)
{
    // Format 0 pads month and day to two digits, the others do not: 2022-05-28 is 1401/03/07 in
    // format 0 but 1401.3.7 in format 4. A format outside 0 to 4 and a date before 1953-03-21 both
    // give an empty text.
    const DateCase cases[] = {
        {QDate(1953, 3, 21), 0, "1332/01/01"},
        {QDate(2021, 3, 20), 0, "1399/12/30"},
        {QDate(2021, 3, 21), 0, "1400/01/01"},
        {QDate(2024, 3, 19), 0, "1402/12/29"},
        {QDate(2024, 3, 20), 0, "1403/01/01"},
        {QDate(2025, 3, 20), 0, "1403/12/30"},
        {QDate(2025, 3, 21), 0, "1404/01/01"},
        {QDate(1990, 1, 1), 0, "1368/10/11"},
        {QDate(1990, 1, 1), 4, "1368.10.11"},
        {QDate(2000, 12, 31), 2, "يکشنبه 1379/10/11"},
        {QDate(2000, 12, 31), 3, "يکشنبه 11 دي 1379"},
        {QDate(2022, 5, 28), 0, "1401/03/07"},
        {QDate(2022, 5, 28), 1, "7 خرداد 1401"},
        {QDate(2022, 5, 28), 2, "شنبه 1401/3/7"},
        {QDate(2022, 5, 28), 3, "شنبه 7 خرداد 1401"},
        {QDate(2022, 5, 28), 4, "1401.3.7"},
        {QDate(2022, 9, 23), 0, "1401/07/01"}, // first day after the six 31-day months
        {QDate(2022, 9, 22), 0, "1401/06/31"},
        {QDate(2022, 5, 28), 5, ""},
        {QDate(2022, 5, 28), -1, ""},
        {QDate(1953, 3, 20), 0, ""}, // before the epoch
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(persian::dateText(c.date, c.format), QString::fromUtf8(c.expected))
            << c.date.toString(Qt::ISODate).toStdString() << " format " << c.format;
    }
}

TEST(PersianCalendar, LeapYearsFrom1332To1420)
{
    // Leap years are mostly four years apart, but 1337 to 1342, 1370 to 1375 and 1403 to 1408 are
    // gaps of five, so a plain division by four would fail here.
    const QList<int> leap = {1333, 1337, 1342, 1346, 1350, 1354, 1358, 1362, 1366, 1370, 1375,
                             1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408, 1412, 1416, 1420};
    for (int year = 1332; year <= 1420; ++year)
        EXPECT_EQ(persian::isLeapYear(year), leap.contains(year)) << year;
}

TEST(PersianCalendar, EveryDayFollowsTheLastOneForAHundredYears)
{
    // Walking day by day catches any gap or repeat at month and year ends.
    QDate date(1953, 3, 21);
    // The result is dereferenced unchecked, which needs a start no earlier than 1953-03-21, the
    // first date that converts.
    velor::PersianDate previous = *persian::fromGregorian(date);
    for (int i = 0; i < 36600; ++i) {
        date = date.addDays(1);
        const velor::PersianDate p = *persian::fromGregorian(date);
        const bool nextDay = p.year == previous.year && p.month == previous.month && p.day == previous.day + 1;
        const bool nextMonth = p.year == previous.year && p.month == previous.month + 1 && p.day == 1;
        const bool nextYear = p.year == previous.year + 1 && p.month == 1 && p.day == 1 && previous.month == 12;
        // Stops at the first broken step, because each later day is judged against the one before
        // it.
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << date.toString(Qt::ISODate).toStdString();
        if (nextYear) {
            ASSERT_EQ(previous.day, persian::isLeapYear(previous.year) ? 30 : 29) << previous.year;
        }
        previous = p;
    }
}

// Dates typed as the program shows them, in any of the digits a Persian keyboard gives; the day
// must be one the calendar has (Esfand 30 only in a leap year).
TEST(PersianCalendar, ParsesTypedDates)
{
    const struct {
        const char* typed;
        std::optional<std::array<int, 3>> date;
    } cases[] = {
        {"1403/09/24", std::array{1403, 9, 24}},
        {" 1403/9/4 ", std::array{1403, 9, 4}},
        {"۱۴۰۳/۰۹/۲۴", std::array{1403, 9, 24}},
        {"١٤٠٣/٠٩/٢٤", std::array{1403, 9, 24}},
        {"1403/12/30", std::array{1403, 12, 30}},
        {"1402/12/30", std::nullopt},
        {"1403/13/01", std::nullopt},
        {"1403/00/10", std::nullopt},
        {"03/9/24", std::nullopt},
        {"1403-09-24", std::nullopt},
        {"1403/09/24/1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<velor::PersianDate> date = persian::parseDate(QString::fromUtf8(c.typed));
        ASSERT_EQ(date.has_value(), c.date.has_value()) << c.typed;
        if (date) {
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments. Reading *c.date is valid here because the assertion above found both
            // optionals filled or both empty.
            EXPECT_EQ((std::array{date->year, date->month, date->day}), *c.date) << c.typed;
        }
    }
}

} // namespace
