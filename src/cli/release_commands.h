#pragma once

#include <QStringList>

namespace velor::cli {

// keygen [--key SECRETKEYFILE]: a new publisher key pair; the secret key goes to the file only.
int keygen(const QStringList& args);
// sign-release --key SECRETKEYFILE [--version N] [--name NAME] FILE: writes FILE.manifest, the
// signed manifest (version, published name, size, digest) the program checks before installing.
int signRelease(const QStringList& args);
// verify-release [--manifest M] [--public-key KEY] [--against N] FILE: checks FILE and its manifest
// with the built-in key. Exit 0: genuine and newer than N (this program's version); 3: genuine but
// not newer; 1: refused; 2: usage.
int verifyRelease(const QStringList& args);

} // namespace velor::cli
