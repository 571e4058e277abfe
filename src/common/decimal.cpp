/*
 * Does the parsing, printing and rounding of Decimal on a 64-bit count of millionths. Division and
 * multiplication both go through divideHalfEven, which works in 128 bits and so applies one
 * rounding rule to all of them. Only fromDouble touches floating point.
 */
#include "common/decimal.h"

#include <cmath>
#include <limits>

namespace velor {

namespace {

// Integer division of a by b (b > 0 or < 0), rounded to nearest with halves to even.
std::int64_t divideHalfEven(__int128 a, __int128 b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    // Division truncates toward zero and r has the sign of a, so the distance is compared without
    // sign. For -2.5, q is -2 and twice equals b; q is even and stays. For -0.7, q is 0, which is
    // why the step takes its sign from a.
    __int128 twice = r < 0 ? -2 * r : 2 * r;
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += (a < 0) ? -1 : 1;
    return std::int64_t(q);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

Decimal Decimal::fromDouble(double value)
{
    // llround sends exact halves away from zero, unlike the other roundings here.
    return Decimal(std::int64_t(std::llround(value * double(kScale))));
}

bool Decimal::hasLeadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    if (i < text.size() && isAsciiDigit(text[i]))
        return true;
    return i + 1 < text.size() && text[i] == u'.' && isAsciiDigit(text[i + 1]);
}

Decimal Decimal::parseLeading(QStringView text)
{
    if (!hasLeadingNumber(text))
        return Decimal();
    qsizetype i = 0;
    // No bounds check is needed up to the first digit or point, because hasLeadingNumber has
    // already found one.
    while (isBlank(text[i]))
        ++i;
    bool negative = false;
    if (text[i] == u'-' || text[i] == u'+') {
        negative = text[i] == u'-';
        ++i;
    }
    // Keeps the units below from overflowing: once whole reaches 922337203685, further digits are
    // passed over but not added.
    constexpr std::int64_t kMaxWhole = std::numeric_limits<std::int64_t>::max() / kScale / 10;
    std::int64_t whole = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        if (whole < kMaxWhole)
            whole = whole * 10 + (text[i].unicode() - u'0');
    }
    // Six places are kept; the rest only decides the rounding of the sixth.
    std::int64_t fraction = 0;
    std::int64_t place = kScale / 10;
    bool roundUp = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        int seventh = -1;
        bool restNonZero = false;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
            int digit = text[i].unicode() - u'0';
            if (place > 0) {
                fraction += digit * place;
                place /= 10;
            } else if (seventh < 0) {
                seventh = digit;
            } else if (digit != 0) {
                restNonZero = true;
            }
        }
        // A tie goes to the even sixth place: 0.0000025 gives 2 units, 0.0000035 gives 4, and
        // 0.00000251 gives 3 because a later digit breaks the tie.
        roundUp = seventh > 5 || (seventh == 5 && (restNonZero || (fraction % 2 != 0)));
    }
    std::int64_t units = whole * kScale + fraction + (roundUp ? 1 : 0);
    return Decimal(negative ? -units : units);
}

int Decimal::writeText(char* out) const
{
    char* p = out;
    if (m_units < 0)
        *p++ = '-';
    // Negated as unsigned, since the lowest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude = m_units < 0 ? 0 - std::uint64_t(m_units) : std::uint64_t(m_units);
    char digits[20];
    int n = 0;
    std::uint64_t whole = magnitude / kScale;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0)
        *p++ = digits[--n];
    std::uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        int places = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        *p++ = '.';
        // Filled from the right so that inner zeros survive: 50000 units shrink to 5 with two
        // places, written as 05.
        for (int i = places - 1; i >= 0; --i) {
            p[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        p += places;
    }
    return int(p - out);
}

QString Decimal::toString() const
{
    char text[kMaxTextSize];
    return QString::fromLatin1(text, writeText(text));
}

Decimal Decimal::roundHalfEven() const
{
    return fromInt(divideHalfEven(m_units, kScale));
}

Decimal Decimal::divideRoundHalfEven(Decimal a, Decimal b)
{
    // The scale cancels out, so the units divide directly: 7 / 2 is 7000000 / 2000000, a half that
    // goes to 4.
    return fromInt(divideHalfEven(a.m_units, b.m_units));
}

Decimal operator*(Decimal a, Decimal b)
{
    // The product carries the scale twice, so one is divided away. It is formed in 128 bits
    // because even 4000 * 4000 is 1.6e19 in squared units, beyond 64 bits.
    return Decimal::fromUnits(divideHalfEven(__int128(a.m_units) * b.m_units, Decimal::kScale));
}

} // namespace velor
