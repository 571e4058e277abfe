#pragma once

#include "common/decimal.h"

#include <QByteArray>

namespace velor::update {

// The longest version text read at all: a packed version is a handful of digits.
inline constexpr qsizetype kMaxVersionText = 16;

// The number a version text names, read with the leading-number rule, or 0 when the text is no
// version: longer than kMaxVersionText once its surrounding blanks are gone, or followed by
// anything but blanks ("999<script>" names no version).
Decimal releaseNumber(const QByteArray& text);

// The version file holds one number, the packed version of the newest release (3.14 is 314). A
// body that names no version reads as 0 and never offers an update. True when that number is
// greater than the running program's packed version.
bool isNewerRelease(const QByteArray& body, long long packedLocal);

} // namespace velor::update
