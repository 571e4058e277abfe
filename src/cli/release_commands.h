#pragma once

#include <QStringList>

namespace velor::cli {

// keygen [--key SECRETKEYFILE]: a new publisher key pair; the secret key goes to the file only.
int keygen(const QStringList& args);
// sign-release --key SECRETKEYFILE FILE: writes FILE.sig, the signature the program checks.
int signRelease(const QStringList& args);

} // namespace velor::cli
