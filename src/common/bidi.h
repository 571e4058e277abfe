#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace velor {

// Text from outside or from the user shown inside other text: wrapped in a first-strong isolate
// (U+2068 .. U+2069), so direction marks or overrides in it cannot turn the text around it.
inline QString bidiIsolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// Explicit direction controls: embeddings, overrides and isolates, whose effect runs on until
// their end mark or the end of the paragraph.
inline bool holdsDirectionControls(QStringView text)
{
    for (QChar c : text) {
        if ((c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
            return true;
    }
    return false;
}

// Typed text drawn or written inside other text, line by line: a line break inside one drawn text
// does not end an override, so each line that holds direction controls is isolated on its own and
// cannot turn the text after it around. Other lines stay exactly as typed, so ordinary text lays
// out as it always has (a word processor justifies an isolated run differently).
inline QString bidiIsolatedLines(const QString& text)
{
    if (!holdsDirectionControls(text))
        return text;
    QString isolated;
    isolated.reserve(text.size() + 8);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        const QString line = text.mid(start, i - start);
        isolated += holdsDirectionControls(line) ? bidiIsolated(line) : line;
        if (i < text.size())
            isolated += text[i];
        start = i + 1;
    }
    return isolated;
}

} // namespace velor
