/*
 * Joins contact values into lines and keeps the number typed in a box within its bounds, without
 * touching a window.
 */
#include "shell/shell_rules.h"

#include "common/decimal.h"

namespace velor::shell {

QString contactBlock(const QStringList& values)
{
    QString block;
    for (const QString& value : values) {
        if (!value.isEmpty())
            block += value + QStringLiteral("\r\n");
    }
    return block;
}

ClampedNumber clampNumberText(const QString& text, int low, int high)
{
    if (text.isEmpty())
        return {QString::number(low), low, true};
    const Decimal value = leadingNumber(text);
    // Both bounds are tested on the Decimal, so the conversion to int below sees only values from
    // low to high.
    if (value < Decimal::fromInt(low))
        return {QString::number(low), low, true};
    if (value > Decimal::fromInt(high))
        return {QString::number(high), high, true};
    return {text, int(value.wholePart()), false};
}

} // namespace velor::shell
