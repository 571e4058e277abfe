#pragma once

#include <QChar>
#include <QString>

namespace velor {

// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits typed on a Persian keyboard become ASCII
// digits at the input boundary, so stored codes and ages always hold 0-9.
inline QChar toAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    return c;
}

inline QString normalizeDigits(QString text)
{
    for (QChar& c : text)
        c = toAsciiDigit(c);
    return text;
}

inline bool isAsciiDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The one rule for texts that must be a number (examinee codes, ages): Persian and Arabic-Indic
// digits count as digits and are stored as ASCII; anything else, however it got into the box
// (typed, pasted with the mouse, imported), is refused. Empty when the text is not all digits.
inline QString numberTextOf(const QString& typed)
{
    const QString ascii = normalizeDigits(typed);
    return isAsciiDigits(ascii) ? ascii : QString();
}

} // namespace velor
