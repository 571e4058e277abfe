#include "update/installer_name.h"
#include "update/release_signature.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velor::update;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(ReleaseSignature, AcceptsOnlyTheWholeFileSignedWithThePublishersKey)
{
    QTemporaryDir dir;
    const ReleaseKeyPair publisher = generateReleaseKeys();
    const ReleaseKeyPair stranger = generateReleaseKeys();
    ASSERT_EQ(QByteArray::fromBase64(publisher.publicKey).size(), 32);
    ASSERT_EQ(publicKeyOf(publisher.secretKey), publisher.publicKey);

    QByteArray installer(200000, '\0');
    for (qsizetype i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 7 % 251);
    const QString path = writeFile(dir, QStringLiteral("setup.bin"), installer);
    QString error;
    const QByteArray signature = signFile(path, publisher.secretKey, &error);
    ASSERT_FALSE(signature.isEmpty()) << error.toStdString();

    QByteArray altered = installer;
    altered[123456] = char(altered[123456] ^ 1);
    const QString alteredPath = writeFile(dir, QStringLiteral("altered.bin"), altered);
    const QString shortPath = writeFile(dir, QStringLiteral("short.bin"), installer.left(installer.size() - 1));
    const QByteArray otherSignature = signFile(path, stranger.secretKey, &error);

    const struct {
        const char* what;
        QString file;
        QByteArray signature;
        QByteArray key;
        SignatureCheck expected;
    } cases[] = {
        {"signed file", path, signature, publisher.publicKey, SignatureCheck::Valid},
        {"as published, with a line end", path, signature + "\r\n", publisher.publicKey, SignatureCheck::Valid},
        {"one bit changed", alteredPath, signature, publisher.publicKey, SignatureCheck::Wrong},
        {"last byte missing", shortPath, signature, publisher.publicKey, SignatureCheck::Wrong},
        {"another key's signature", path, otherSignature, publisher.publicKey, SignatureCheck::Wrong},
        {"checked against another key", path, signature, stranger.publicKey, SignatureCheck::Wrong},
        {"truncated signature", path, signature.left(40), publisher.publicKey, SignatureCheck::Malformed},
        {"not base64", path, "<html>404</html>", publisher.publicKey, SignatureCheck::Malformed},
        {"empty signature", path, "", publisher.publicKey, SignatureCheck::Malformed},
        {"no such file", dir.filePath(QStringLiteral("gone.bin")), signature, publisher.publicKey,
         SignatureCheck::Unreadable},
        {"no key built in", path, signature, "", SignatureCheck::NoKey},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verifyFile(c.file, c.signature, c.key), c.expected) << c.what;
}

TEST(ReleaseSignature, RefusesAMalformedSecretKey)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("setup.bin"), "abc");
    QString error;
    EXPECT_TRUE(signFile(path, "not a key", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(publicKeyOf(generateReleaseKeys().publicKey).isEmpty()) << "a public key is no secret key";
}

TEST(InstallerName, TakesTheNameAfterTheLastSlash)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(fileNameFromAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.name)) << c.address;
}
