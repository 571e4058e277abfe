#pragma once

#include <QByteArray>

namespace velor::update {

// The version file holds one number, the packed version of the newest release (3.14 is 314). It is
// read with the leading-number rule, so a body without a number reads as 0 and never offers an
// update. True when that number is greater than the running program's packed version.
bool isNewerRelease(const QByteArray& body, long long packedLocal);

} // namespace velor::update
