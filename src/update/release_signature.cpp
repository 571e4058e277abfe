/*
 * Creates and checks the signed text manifest that ties an installer to its publisher.
 * makeManifest() and verifyRelease() both hash the file with digestOf() and both take the signed
 * bytes from signedPart(), so signing and checking cannot drift apart. A check runs in a fixed
 * order: key, form, signature, then version, name, size and digest, so the fields are judged only
 * after the signature has shown who wrote them. Functions that use the crypto library start it
 * through sodiumReady(), and nothing but that start result is kept between calls.
 */
#include "update/release_signature.h"

#include "update/version_rule.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <sodium.h>

namespace velor::update {

namespace {

// The parser demands this exact first line and the signature covers it, so changing the text makes
// parseManifest() refuse manifests made before the change.
const QByteArray kManifestHeader = "VELOR release manifest 1";
constexpr qsizetype kMaxFileName = 255;

// The first call fixes the answer for the life of the process: after a failed start, later calls
// report false too.
bool sodiumReady()
{
    // sodium_init is safe to call more than once; 1 means it had run before.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Strict base64 of exactly `size` bytes; surrounding blanks and line ends are allowed.
QByteArray decodeExact(const QByteArray& text, qsizetype size)
{
    // The abort option turns a stray character inside the text into an error instead of skipping
    // it.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test catches well-formed base64 of another kind, such as a 32-byte public key
    // given where the 64 bytes of a secret key belong. Callers see both failures as an empty
    // array.
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// The file's size and SHA-256 digest, read in blocks so a large installer costs no memory.
bool digestOf(const QString& path, qint64* size, QByteArray* digest, QString* error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        // read() returns -1 for an error and 0 at the end of the file, so a read that breaks off
        // is reported instead of passing for a shorter file.
        if (got < 0) {
            *error = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(got));
        // Counts the bytes that were hashed, so the size and the digest describe the same read.
        total += got;
    }
    digest->resize(crypto_hash_sha256_BYTES);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest->data()));
    *size = total;
    return true;
}

// The five signed lines, each ended by "\n": exactly what the signature covers.
QByteArray signedPart(const ReleaseManifest& m)
{
    // A change to a label, the order or a line end changes the signed bytes, and earlier
    // signatures stop matching. toHex() writes lower case, so parseManifest(), which compares
    // against this text, accepts no upper-case digest.
    return kManifestHeader + "\nversion: " + QByteArray::number(m.version) + "\nfile: " + m.fileName.toUtf8() +
           "\nsize: " + QByteArray::number(m.size) + "\nsha256: " + m.sha256.toHex() + '\n';
}

// The value of line `line` when it reads "key: value"; a null array otherwise.
QByteArray field(const QByteArray& line, const QByteArray& key)
{
    // The colon and one blank are both required. "size:42" gives a null array and "size: " an
    // empty one; parseManifest() rejects either.
    const QByteArray prefix = key + ": ";
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QByteArray();
}

bool isDigits(const QByteArray& text)
{
    // Eighteen digits stay below the signed 64-bit limit of about 9.2e18, so the later conversion
    // of the size cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Reads a manifest of exactly the published form; line ends may have become CR LF on the way.
bool parseManifest(const QByteArray& text, ReleaseManifest* m, QByteArray* signature)
{
    if (text.size() > kMaxManifestSize)
        return false;
    QList<QByteArray> lines = text.split('\n');
    // A manifest ends with a line feed, so split() yields an empty seventh piece; it goes before
    // the lines are counted.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() != 6)
        return false;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Fields are taken by position, so a manifest with the right lines in another order fails. The
    // count of six above makes these indexes valid.
    const QByteArray version = field(lines[1], "version");
    const QByteArray name = field(lines[2], "file");
    const QByteArray size = field(lines[3], "size");
    const QByteArray digest = field(lines[4], "sha256");
    const QByteArray sig = field(lines[5], "signature");
    if (lines[0] != kManifestHeader || !isDigits(version) || version.size() > kMaxVersionText || !isDigits(size) ||
        name.isEmpty() || name.size() > kMaxFileName || name.contains('/') || digest.size() != 64 || sig.isEmpty())
        return false;
    // fromHex() skips characters that are not hex digits. Two of them among the 64 leave 31 bytes
    // and fail here; a single one still gives 32 bytes and is caught by the comparison with
    // signedPart() below.
    const QByteArray rawDigest = QByteArray::fromHex(digest);
    if (rawDigest.size() != 32)
        return false;
    // The output is filled before the last checks, so after a false return it may hold fields that
    // must not be used.
    m->version = releaseNumber(version).wholePart();
    m->fileName = QString::fromUtf8(name);
    m->size = size.toLongLong();
    m->sha256 = rawDigest;
    // Only a manifest that reads back into exactly its own lines is signed over those lines.
    if (signedPart(*m) != lines.mid(0, 5).join('\n') + '\n')
        return false;
    *signature = decodeExact(sig, crypto_sign_BYTES);
    return !signature->isEmpty();
}

} // namespace

ReleaseKeyPair generateReleaseKeys()
{
    if (!sodiumReady())
        return {};
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray sk(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    ReleaseKeyPair pair{pk.toBase64(), sk.toBase64()};
    // Erases the raw secret key; its base64 text lives on in the returned pair.
    sodium_memzero(sk.data(), size_t(sk.size()));
    return pair;
}

QByteArray publicKeyOf(const QByteArray& secretKeyText)
{
    if (!sodiumReady())
        return {};
    QByteArray sk = decodeExact(secretKeyText, crypto_sign_SECRETKEYBYTES);
    if (sk.isEmpty())
        return {};
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
    // The library keeps the public key as the second half of the 64-byte secret key, so this
    // extracts it without signing anything.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pk.data()),
                                 reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    return pk.toBase64();
}

QByteArray makeManifest(const QString& path, const QString& publishedName, long long version,
                        const QByteArray& secretKeyText, QString* error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("the signature library could not start");
        return {};
    }
    const QByteArray name = publishedName.toUtf8();
    // A slash would make the name a path, and a line feed would add a line to a manifest that must
    // have six. The limit counts UTF-8 bytes, not characters.
    if (name.isEmpty() || name.size() > kMaxFileName || name.contains('/') || name.contains('\n')) {
        *error = QStringLiteral("the published name must be one file name");
        return {};
    }
    if (version <= 0 || QByteArray::number(version).size() > kMaxVersionText) {
        *error = QStringLiteral("the version must be a positive packed version such as 314");
        return {};
    }
    QByteArray sk = decodeExact(secretKeyText, crypto_sign_SECRETKEYBYTES);
    if (sk.isEmpty()) {
        *error = QStringLiteral("the secret key file does not hold a secret key");
        return {};
    }
    ReleaseManifest m;
    m.version = version;
    m.fileName = publishedName;
    QString readError;
    if (!digestOf(path, &m.size, &m.sha256, &readError)) {
        // The raw key is in memory from the decoding on, so this error exit erases it just as the
        // normal path does after signing.
        sodium_memzero(sk.data(), size_t(sk.size()));
        *error = QStringLiteral("cannot read %1: %2").arg(path, readError);
        return {};
    }
    const QByteArray body = signedPart(m);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(body.constData()),
                         static_cast<unsigned long long>(body.size()),
                         reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    // The body already ends with a line feed, so the signature becomes the sixth line.
    return body + "signature: " + signature.toBase64() + '\n';
}

ReleaseCheck verifyRelease(const QString& path, const QByteArray& manifestText, const QByteArray& publicKeyText,
                           long long packedLocal, ReleaseManifest* manifest)
{
    if (!sodiumReady())
        return ReleaseCheck::NoKey;
    const QByteArray pk = decodeExact(publicKeyText, crypto_sign_PUBLICKEYBYTES);
    if (pk.isEmpty())
        return ReleaseCheck::NoKey;
    ReleaseManifest m;
    QByteArray signature;
    if (!parseManifest(manifestText, &m, &signature))
        return ReleaseCheck::Malformed;
    // Rebuilt from the parsed fields; parseManifest() has already found them equal to the received
    // lines, apart from carriage returns.
    const QByteArray body = signedPart(m);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(body.constData()),
                                    static_cast<unsigned long long>(body.size()),
                                    reinterpret_cast<const unsigned char*>(pk.constData())) != 0)
        return ReleaseCheck::Wrong;
    // Filled in before the remaining checks, so a caller can read the release's fields even with
    // NotNewer or OtherFile. Earlier failures leave it untouched.
    if (manifest)
        *manifest = m;
    // An equal version is refused as well: a program at 314 rejects a manifest for 314 and goes on
    // with one for 315.
    if (m.version <= packedLocal)
        return ReleaseCheck::NotNewer;
    if (m.fileName != QFileInfo(path).fileName())
        return ReleaseCheck::OtherFile;
    if (!QFileInfo(path).isFile())
        return ReleaseCheck::Unreadable;
    // A cheap test first: a truncated file is turned away without hashing it.
    if (QFileInfo(path).size() != m.size)
        return ReleaseCheck::SizeDiffers;
    qint64 size = 0;
    QByteArray digest;
    QString error;
    if (!digestOf(path, &size, &digest, &error))
        return ReleaseCheck::Unreadable;
    // Compared again with the bytes actually read, since the file may have changed length after
    // the test above.
    if (size != m.size)
        return ReleaseCheck::SizeDiffers;
    // Digests are public, so a plain comparison gives nothing away.
    return digest == m.sha256 ? ReleaseCheck::Valid : ReleaseCheck::DigestDiffers;
}

QString releaseCheckReason(ReleaseCheck check)
{
    // Without a default label, a compiler that warns about unhandled enumerators points here when
    // ReleaseCheck grows. Valid leaves the switch and gets the empty text.
    switch (check) {
    case ReleaseCheck::Malformed:
        return QStringLiteral("مشخصات امضا شده نسخه خراب است");
    case ReleaseCheck::Wrong:
        return QStringLiteral("امضاي مشخصات نسخه با كليد ناشر نمي خواند");
    case ReleaseCheck::NotNewer:
        return QStringLiteral("نسخه امضا شده از نسخه در حال اجرا جديدتر نيست");
    case ReleaseCheck::OtherFile:
        return QStringLiteral("مشخصات امضا شده مال فايل ديگري است");
    case ReleaseCheck::SizeDiffers:
        return QStringLiteral("اندازه فايل با اندازه امضا شده نمي خواند");
    case ReleaseCheck::DigestDiffers:
        return QStringLiteral("محتواي فايل با چكيده امضا شده نمي خواند");
    case ReleaseCheck::Unreadable:
        return QStringLiteral("فايل دانلود شده خوانده نشد");
    case ReleaseCheck::NoKey:
        return QStringLiteral("كليد ناشر در برنامه معتبر نيست");
    case ReleaseCheck::Valid:
        break;
    }
    return {};
}

} // namespace velor::update
