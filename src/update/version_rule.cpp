/*
 * Decides whether a fetched text is a well-formed version number and whether it exceeds the
 * running version; rejected text becomes 0.
 */
#include "update/version_rule.h"

#include <QString>

namespace velor::update {

Decimal releaseNumber(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxVersionText)
        return Decimal();
    // The number's own characters, so that whatever follows them can be judged.
    qsizetype end = 0;
    if (trimmed[0] == '-' || trimmed[0] == '+')
        ++end;
    while (end < trimmed.size() && ((trimmed[end] >= '0' && trimmed[end] <= '9') || trimmed[end] == '.'))
        ++end;
    // The scan must reach the end: "3 14" stops at index 1 of 4 and is rejected.
    if (end != trimmed.size())
        return Decimal();
    return leadingNumber(QString::fromLatin1(trimmed));
}

bool isNewerRelease(const QByteArray& body, long long packedLocal)
{
    return releaseNumber(body) > Decimal::fromInt(packedLocal);
}

} // namespace velor::update
