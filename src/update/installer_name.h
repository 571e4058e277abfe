#pragma once

#include <QString>

namespace velor::update {

// The file name a download is saved under, taken from its address: everything after the last "/"
// (a "/" at the very end does not count). Empty when the address is not an http:// or https://
// address longer than its prefix, or when the name has no "." before its last character.
QString fileNameFromAddress(const QString& address);

} // namespace velor::update
