#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace velor {

struct PersianDate {
    int year;
    int month; // 1..12
    int day;   // 1..31
};

// The calendar routine (Module7 in the original design notes of this program): a fixed epoch,
// 21 March 1953 = 1 Farvardin 1332, and an arithmetic 32-year leap rule.
namespace persian {

bool isLeapYear(int year);
// Empty for dates before the epoch, which the program never converts.
std::optional<PersianDate> fromGregorian(const QDate& date);
// The Gregorian day of a Persian date; empty for a day the calendar does not have or before the epoch.
std::optional<QDate> toGregorian(const PersianDate& date);

// A date typed as the program shows it, year/month/day (1403/09/24 or 1403/9/24, in Latin, Persian
// or Arabic-Indic digits, spaces around it); empty for any other text or a day the calendar lacks.
std::optional<PersianDate> parseDate(const QString& typed);

// Format 0: 1401/03/07, 1: 7 خرداد 1401, 2: شنبه 1401/3/7, 3: شنبه 7 خرداد 1401, 4: 1401.3.7.
// Any other format, or a date before the epoch, gives the empty text.
QString dateText(const QDate& date, int format = 0);

QString monthName(int month);     // 1..12
QString weekdayName(int weekday); // 0 = Sunday .. 6 = Saturday

} // namespace persian
} // namespace velor
