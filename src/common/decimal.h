#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>

namespace velor {

// An exact decimal number with six places after the point. Base rates pass through several
// additions, fractional reductions and half-to-even roundings; binary floating point would turn
// 84.5 into 84.4999… and round it the wrong way, so every score is kept in this type.
class Decimal {
public:
    static constexpr std::int64_t kScale = 1'000'000;

    constexpr Decimal() = default;
    static constexpr Decimal fromInt(std::int64_t whole) { return Decimal(whole * kScale); }
    static constexpr Decimal fromUnits(std::int64_t units) { return Decimal(units); }
    // Nearest value with six places; meant for data files whose numbers have few decimals.
    static Decimal fromDouble(double value);

    // The leading-number rule: leading blanks skipped, then the longest leading part that reads
    // as a decimal number (optional sign, digits, optional point and digits). No number reads as 0.
    static Decimal parseLeading(QStringView text);
    // True when parseLeading would find a number at all.
    static bool hasLeadingNumber(QStringView text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(kScale); }
    bool isWhole() const { return m_units % kScale == 0; }
    // The whole part, dropping any fraction (toward zero).
    std::int64_t wholePart() const { return m_units / kScale; }

    // Shortest decimal text: "81.75", "-3", "0".
    QString toString() const;
    // The same text as ASCII into out, which has room for kMaxTextSize characters; returns its length.
    static constexpr int kMaxTextSize = 28;
    int writeText(char* out) const;

    // Nearest whole number, an exact half going to the even neighbour (84.5 -> 84, 85.5 -> 86, -2.5 -> -2).
    Decimal roundHalfEven() const;
    // a / b brought to the nearest whole number, halves to even; b must not be zero.
    static Decimal divideRoundHalfEven(Decimal a, Decimal b);

    friend constexpr Decimal operator+(Decimal a, Decimal b) { return Decimal(a.m_units + b.m_units); }
    friend constexpr Decimal operator-(Decimal a, Decimal b) { return Decimal(a.m_units - b.m_units); }
    friend constexpr Decimal operator-(Decimal a) { return Decimal(-a.m_units); }
    friend Decimal operator*(Decimal a, Decimal b);
    Decimal& operator+=(Decimal other)
    {
        m_units += other.m_units;
        return *this;
    }
    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
    friend constexpr bool operator==(Decimal a, Decimal b) = default;

private:
    constexpr explicit Decimal(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

// Shorthands for the rule as the rest of the program uses it.
inline Decimal leadingNumber(QStringView text)
{
    return Decimal::parseLeading(text);
}
inline Decimal roundHalfEven(Decimal value)
{
    return value.roundHalfEven();
}

} // namespace velor
