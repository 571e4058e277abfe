#pragma once

#include <QChar>
#include <QString>

namespace velor {

// Text from outside or from the user shown inside other text: wrapped in a first-strong isolate
// (U+2068 .. U+2069), so direction marks or overrides in it cannot turn the text around it.
inline QString bidiIsolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace velor
