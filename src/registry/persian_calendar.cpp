/*
 * Converts between Gregorian and Persian dates by counting days from one fixed anchor, and parses
 * and formats Persian dates as text. The day count in fromGregorian is the single source of truth:
 * toGregorian searches through it, parseDate accepts only what toGregorian can find, and dateText
 * formats its result. Dates before the anchor therefore have no conversion in either direction.
 */
#include "registry/persian_calendar.h"

#include "common/digits.h"

#include <QRegularExpression>
#include <QStringList>

namespace velor::persian {

namespace {

// The first day of kEpochYear; the two constants must change together.
const QDate kEpoch(1953, 3, 21);
constexpr int kEpochYear = 1332;

const QStringList& monthNames()
{
    static const QStringList names = {QStringLiteral("فروردين"), QStringLiteral("ارديبهشت"), QStringLiteral("خرداد"),
                                      QStringLiteral("تير"),     QStringLiteral("مرداد"),    QStringLiteral("شهريور"),
                                      QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
                                      QStringLiteral("دي"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
    return names;
}

// Starts at Sunday, to match the 0 to 6 index dateText computes.
const QStringList& weekdayNames()
{
    static const QStringList names = {QStringLiteral("يکشنبه"),   QStringLiteral("دوشنبه"),  QStringLiteral("سه شنبه"),
                                      QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"), QStringLiteral("جمعه"),
                                      QStringLiteral("شنبه")};
    return names;
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

bool isLeapYear(int year)
{
    // C++ division and remainder truncate toward zero, as the rule expects for years before 1309.
    const int d = year - 1309;
    const int q = d / 32;
    const int m = d % 32;
    // Leap years come every four years, but each step of q delays the next by one: 1337 gives 28 -
    // 0 and is leap, 1341 gives 0 - 1 and is not, 1342 gives 1 - 1 and is.
    return (m - q) % 4 == 0;
}

std::optional<PersianDate> fromGregorian(const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    qint64 remaining = kEpoch.daysTo(date);
    if (remaining < 0)
        return std::nullopt;
    int year = kEpochYear;
    // Takes off whole years until the remainder is a zero-based day within the year.
    for (;;) {
        const int length = isLeapYear(year) ? 366 : 365;
        if (remaining - length < 0)
            break;
        remaining -= length;
        ++year;
    }
    const int r = int(remaining);
    // The first six months have 31 days, 186 in all. Day 185 gives 6/31 and day 186 gives 7/1; the
    // last month gets its 30th day only when the leap year lets the remainder reach 365.
    if (r <= 185)
        return PersianDate{year, 1 + r / 31, 1 + r % 31};
    const int s = r - 186;
    return PersianDate{year, 7 + s / 30, 1 + s % 30};
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? monthNames().at(month - 1) : QString();
}

QString weekdayName(int weekday)
{
    return weekday >= 0 && weekday <= 6 ? weekdayNames().at(weekday) : QString();
}

std::optional<QDate> toGregorian(const PersianDate& date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return std::nullopt;
    // The year starts within a few days of 21 March: walk from just before it to the day itself.
    QDate day(date.year + 621, 3, 17);
    // 375 days from 17 March run past the end of the Persian year. A day that does not exist, such
    // as 30/12 of a common year, matches nothing and ends as nullopt.
    for (int i = 0; i < 375 && day.isValid(); ++i, day = day.addDays(1)) {
        const std::optional<PersianDate> p = fromGregorian(day);
        if (p && p->year == date.year && p->month == date.month && p->day == date.day)
            return day;
    }
    return std::nullopt;
}

std::optional<PersianDate> parseDate(const QString& typed)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(normalizeDigits(typed.trimmed()));
    if (!m.hasMatch())
        return std::nullopt;
    const PersianDate date{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    // The pattern checks only the shape; this lookup rejects impossible days such as 1404/12/30.
    if (!toGregorian(date))
        return std::nullopt;
    return date;
}

QString dateText(const QDate& date, int format)
{
    const std::optional<PersianDate> p = fromGregorian(date);
    if (!p)
        return QString();
    const QString y = QString::number(p->year);
    const QString m = QString::number(p->month);
    const QString d = QString::number(p->day);
    const QString weekday = weekdayName(date.dayOfWeek() % 7); // Qt counts Monday = 1 .. Sunday = 7
    // Only format 0 pads month and day: 21 March 1953 gives 1332/01/01 there and 1332.1.1 in
    // format 4.
    switch (format) {
    case 0:
        return y + u'/' + twoDigits(p->month) + u'/' + twoDigits(p->day);
    case 1:
        return d + u' ' + monthName(p->month) + u' ' + y;
    case 2:
        return weekday + u' ' + y + u'/' + m + u'/' + d;
    case 3:
        return weekday + u' ' + d + u' ' + monthName(p->month) + u' ' + y;
    case 4:
        return y + u'.' + m + u'.' + d;
    default:
        return QString();
    }
}

} // namespace velor::persian
