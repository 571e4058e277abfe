#pragma once

#include <QByteArray>
#include <QString>

namespace velor::update {

// A release is published as its installer and a small signed manifest beside it (installer
// address + ".manifest") naming the release's packed version, the installer's file name, its size
// and its SHA-256 digest. The Ed25519 signature covers all four, so an old signed installer cannot
// be passed off as a newer release, and the installer itself is checked against the digest. Keys
// and signatures travel as one line of base64 text, so a publisher can paste them into a web
// folder or a setting without a binary editor.
//
// The manifest is text, one field a line:
//
//     VELOR release manifest 1
//     version: 314
//     file: velor_amd64.deb
//     size: 30521344
//     sha256: 5f3c…(64 hex digits)
//     signature: (base64 of the Ed25519 signature of the five lines above, each ended by "\n")

inline constexpr qint64 kMaxManifestSize = 4096; // a manifest is a few short lines

struct ReleaseKeyPair {
    QByteArray publicKey; // base64 of the 32-byte public key
    QByteArray secretKey; // base64 of the 64-byte secret key: keep it off the server
};

// A fresh key pair from the system's random source.
ReleaseKeyPair generateReleaseKeys();

// The public key that belongs to a secret key; empty when the secret key text is malformed.
QByteArray publicKeyOf(const QByteArray& secretKeyText);

// What a manifest says about its release.
struct ReleaseManifest {
    long long version = 0; // packed, as the version file
    QString fileName;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

// The signed manifest of the installer at `path`, published under `publishedName` as release
// `version`. Empty, with a description, when the key is malformed or the file cannot be read.
QByteArray makeManifest(const QString& path, const QString& publishedName, long long version,
                        const QByteArray& secretKeyText, QString* error);

enum class ReleaseCheck {
    Valid,
    Malformed,     // the manifest is not one manifest of this form
    Wrong,         // well formed, but not signed with the publisher's key
    NotNewer,      // signed, but its version is not newer than the running program
    OtherFile,     // signed for an installer of another name
    SizeDiffers,   // the installer's size is not the signed size
    DigestDiffers, // the installer's bytes are not the signed bytes
    Unreadable,    // the installer cannot be read
    NoKey,         // the program carries no usable public key
};

// Checks an installer saved as `path` against its manifest: the signature with the publisher's
// public key, the version against the running program's packed version, then the file's name,
// size and digest. `manifest`, when given, receives what a well-signed manifest says.
ReleaseCheck verifyRelease(const QString& path, const QByteArray& manifestText, const QByteArray& publicKeyText,
                           long long packedLocal, ReleaseManifest* manifest = nullptr);

// Why a check failed, in Persian, for the user; empty for Valid.
QString releaseCheckReason(ReleaseCheck check);

} // namespace velor::update
