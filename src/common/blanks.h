#pragma once

#include <QString>

namespace velor {

// The text without blanks at either end. Only blanks: tabs and line ends are content here, as
// they are in stored answers and validity notes.
inline QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace velor
