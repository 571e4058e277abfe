#pragma once

#include <QString>

namespace velor {

inline constexpr const char* kProgramTitle = "VELOR";
inline constexpr int kVersionMajor = 3;
inline constexpr int kVersionMinor = 13;

// "VELOR 3.13": title, one blank, major "." minor.
inline QString versionText()
{
    return QStringLiteral("%1 %2.%3").arg(QLatin1String(kProgramTitle)).arg(kVersionMajor).arg(kVersionMinor);
}

// The digits of the major version directly followed by those of the minor: 3.13 packs to 313.
inline long long packedVersion()
{
    return (QString::number(kVersionMajor) + QString::number(kVersionMinor)).toLongLong();
}

} // namespace velor
