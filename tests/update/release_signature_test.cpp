/*
 * Checks the signed manifest that vouches for a release, and the rule that takes an installer's
 * file name from its address. makeManifest signs a file's details under a secret key, and
 * verifyRelease holds the result against a file, a public key and the version already installed.
 * The tests make their own keys and temporary files, then change one thing at a time, so that each
 * refusal has a single cause. The address test stands apart and uses neither keys nor files.
 */
#include "update/installer_name.h"
#include "update/release_signature.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velor::update;

namespace {

// The QFile closes when the function returns, so the bytes are written out before a caller uses
// the path. A failed open marks the test as failed but still returns the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(ReleaseManifest, AcceptsOnlyANewerReleaseWhoseFileMatchesWhatThePublisherSigned)
{
    QTemporaryDir dir;
    const ReleaseKeyPair publisher = generateReleaseKeys();
    const ReleaseKeyPair stranger = generateReleaseKeys();
    // Keys are passed around as Base64 text; decoded, the public one is 32 bytes.
    ASSERT_EQ(QByteArray::fromBase64(publisher.publicKey).size(), 32);
    ASSERT_EQ(publicKeyOf(publisher.secretKey), publisher.publicKey);

    QByteArray installer(200000, '\0');
    // A pattern that changes from byte to byte and repeats every 251: index 35 gives 245, index 36
    // gives 252 % 251 = 1.
    for (qsizetype i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 7 % 251);
    const QString name = QStringLiteral("setup.bin");
    const QString path = writeFile(dir, name, installer);
    QString error;
    const QByteArray manifest = makeManifest(path, name, 314, publisher.secretKey, &error);
    ASSERT_FALSE(manifest.isEmpty()) << error.toStdString();
    // The old release, genuinely signed in its day.
    const QByteArray oldManifest = makeManifest(path, name, 313, publisher.secretKey, &error);
    // Same file, name and version as the good manifest, so only the signing key can make the check
    // refuse it. The next one differs only in the name.
    const QByteArray strangerManifest = makeManifest(path, name, 314, stranger.secretKey, &error);
    const QByteArray otherName = makeManifest(path, QStringLiteral("other.bin"), 314, publisher.secretKey, &error);

    // The changed copies get folders of their own so they can keep the name setup.bin; otherwise
    // the name could be what is refused. The flipped byte goes from 250 to 251 and leaves the
    // length alone, so only the digest can tell. The shorter copy is caught by its size.
    QTemporaryDir altered;
    QByteArray flipped = installer;
    flipped[123456] = char(flipped[123456] ^ 1);
    const QString flippedPath = writeFile(altered, name, flipped);
    QTemporaryDir shorter;
    const QString shortPath = writeFile(shorter, name, installer.left(installer.size() - 1));
    // 999 would pass as newer than 313, so the refusal has to come from the signature, which was
    // made over 314.
    QByteArray raised = manifest;
    raised.replace("version: 314", "version: 999");
    QByteArray crlf = manifest;
    crlf.replace("\n", "\r\n");

    // The first row is the good release, and the later ones depart from it. The bare signature
    // starts 11 characters on, past the label "signature: ". The oversized row adds
    // kMaxManifestSize line ends, which exceeds the limit whatever its value.
    const struct {
        const char* what;
        QString file;
        QByteArray manifest;
        QByteArray key;
        ReleaseCheck expected;
    } cases[] = {
        {"signed release", path, manifest, publisher.publicKey, ReleaseCheck::Valid},
        {"line ends turned into CR LF", path, crlf, publisher.publicKey, ReleaseCheck::Valid},
        {"the same version", path, oldManifest, publisher.publicKey, ReleaseCheck::NotNewer},
        {"version raised after signing", path, raised, publisher.publicKey, ReleaseCheck::Wrong},
        {"one bit changed", flippedPath, manifest, publisher.publicKey, ReleaseCheck::DigestDiffers},
        {"last byte missing", shortPath, manifest, publisher.publicKey, ReleaseCheck::SizeDiffers},
        {"signed for another name", path, otherName, publisher.publicKey, ReleaseCheck::OtherFile},
        {"another key's manifest", path, strangerManifest, publisher.publicKey, ReleaseCheck::Wrong},
        {"checked against another key", path, manifest, stranger.publicKey, ReleaseCheck::Wrong},
        {"truncated manifest", path, manifest.left(manifest.size() - 30), publisher.publicKey, ReleaseCheck::Malformed},
        {"a bare signature", path, manifest.mid(manifest.indexOf("signature: ") + 11), publisher.publicKey,
         ReleaseCheck::Malformed},
        {"not a manifest", path, "<html>404</html>", publisher.publicKey, ReleaseCheck::Malformed},
        {"empty", path, "", publisher.publicKey, ReleaseCheck::Malformed},
        {"oversized", path, manifest + QByteArray(kMaxManifestSize, '\n'), publisher.publicKey,
         ReleaseCheck::Malformed},
        {"no such file", dir.filePath(QStringLiteral("gone/setup.bin")), manifest, publisher.publicKey,
         ReleaseCheck::Unreadable},
        {"no key built in", path, manifest, "", ReleaseCheck::NoKey},
    };
    for (const auto& c : cases) {
        // 313 is the installed version: 314 counts as newer, while an equal 313 is NotNewer even
        // with a good signature.
        EXPECT_EQ(verifyRelease(c.file, c.manifest, c.key, 313), c.expected) << c.what;
        if (c.expected != ReleaseCheck::Valid) {
            EXPECT_FALSE(releaseCheckReason(c.expected).isEmpty()) << c.what;
        }
    }

    // The optional last argument receives what the manifest states. The digest comes back as 32
    // raw bytes, not as 64 hex digits.
    ReleaseManifest said;
    ASSERT_EQ(verifyRelease(path, manifest, publisher.publicKey, 313, &said), ReleaseCheck::Valid);
    EXPECT_EQ(said.version, 314);
    EXPECT_EQ(said.fileName, name);
    EXPECT_EQ(said.size, installer.size());
    EXPECT_EQ(said.sha256.size(), 32);
}

TEST(ReleaseManifest, RefusesAMalformedSecretKeyVersionOrName)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("setup.bin"), "abc");
    const QByteArray key = generateReleaseKeys().secretKey;
    const QString name = QStringLiteral("setup.bin");
    // Each row spoils one argument and keeps the others good. The name with a line end would
    // otherwise put a second version line into the signed text.
    const struct {
        const char* what;
        QString name;
        long long version;
        QByteArray key;
    } cases[] = {
        {"not a key", name, 314, "not a key"},
        {"a public key", name, 314, generateReleaseKeys().publicKey},
        {"version 0", name, 0, key},
        {"a path for a name", QStringLiteral("a/setup.bin"), 314, key},
        {"a line end in the name", QStringLiteral("setup.bin\nversion: 999"), 314, key},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a message left by an earlier row cannot pass for this
        // one's.
        QString error;
        EXPECT_TRUE(makeManifest(path, c.name, c.version, c.key, &error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(InstallerName, TakesTheNameAfterTheLastSlash)
{
    // The scheme must be http or https, in either case of letters. A slash at the very end does
    // not count as the last one: "v1.2/" keeps it and passes for its inner dot, while "VELOR/" has
    // no dot and gives an empty name.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://velor.example/Soft/VELOR/setup-VELOR.exe", "setup-VELOR.exe"},
        {"https://velor.example/Soft/VELOR/setup-VELOR.exe", "setup-VELOR.exe"},
        {"HTTP://velor.example/a/b.c", "b.c"},
        {"http://velor.example", "velor.example"}, // the host is all there is after a slash
        {"http://velor.example/Soft/VELOR/", ""},  // "VELOR/" has no "."
        {"http://velor.example/Soft/v1.2/", "v1.2/"},
        {"http://velor.example/Soft/setup", ""},
        {"http://velor.example/Soft/setup.", ""}, // the "." must come before the last character
        {"http://", ""},
        {"ftp://velor.example/setup.exe", ""},
        {"velor.example/setup.exe", ""},
        {"", ""},
    };
    // QString treats null and empty as equal, so either answer satisfies the rows that expect no
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(fileNameFromAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.name)) << c.address;
}
