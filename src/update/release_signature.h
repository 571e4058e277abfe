#pragma once

#include <QByteArray>
#include <QString>

namespace velor::update {

// Installers are published with a detached Ed25519 signature of the whole file beside them
// (installer address + ".sig"). Keys and signatures travel as one line of base64 text, so a
// publisher can paste them into a web folder or a setting without a binary editor.

struct ReleaseKeyPair {
    QByteArray publicKey; // base64 of the 32-byte public key
    QByteArray secretKey; // base64 of the 64-byte secret key: keep it off the server
};

// A fresh key pair from the system's random source.
ReleaseKeyPair generateReleaseKeys();

// The public key that belongs to a secret key; empty when the secret key text is malformed.
QByteArray publicKeyOf(const QByteArray& secretKeyText);

// Signs the whole file with the secret key. Empty, with a description, when the key is malformed
// or the file cannot be read.
QByteArray signFile(const QString& path, const QByteArray& secretKeyText, QString* error);

enum class SignatureCheck {
    Valid,
    Malformed,  // the signature text is not one base64 signature
    Wrong,      // well formed, but not made with the publisher's key over this file
    Unreadable, // the file cannot be read
    NoKey,      // the program carries no usable public key
};

// Checks a detached signature of the whole file against the publisher's public key.
SignatureCheck verifyFile(const QString& path, const QByteArray& signatureText, const QByteArray& publicKeyText);

} // namespace velor::update
