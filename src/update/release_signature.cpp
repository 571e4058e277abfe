#include "update/release_signature.h"

#include <QFile>
#include <sodium.h>

namespace velor::update {

namespace {

bool sodiumReady()
{
    // sodium_init is safe to call more than once; 1 means it had run before.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Strict base64 of exactly `size` bytes; surrounding blanks and line ends are allowed.
QByteArray decodeExact(const QByteArray& text, qsizetype size)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// The file's bytes mapped into memory: Ed25519 signs the message as a whole, and mapping spares a
// copy of a large installer. An empty file maps to nothing and is signed as empty.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_size = m_file.size();
        m_ok = true;
        if (m_size > 0) {
            m_data = m_file.map(0, m_size);
            m_ok = m_data != nullptr;
        }
    }
    bool ok() const { return m_ok; }
    const unsigned char* data() const { return m_data ? m_data : reinterpret_cast<const unsigned char*>(""); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_size); }
    QString errorString() const { return m_file.errorString(); }

private:
    QFile m_file;
    uchar* m_data = nullptr;
    qint64 m_size = 0;
    bool m_ok = false;
};

} // namespace

ReleaseKeyPair generateReleaseKeys()
{
    if (!sodiumReady())
        return {};
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray sk(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    ReleaseKeyPair pair{pk.toBase64(), sk.toBase64()};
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
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pk.data()),
                                 reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    return pk.toBase64();
}

QByteArray signFile(const QString& path, const QByteArray& secretKeyText, QString* error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("the signature library could not start");
        return {};
    }
    QByteArray sk = decodeExact(secretKeyText, crypto_sign_SECRETKEYBYTES);
    if (sk.isEmpty()) {
        *error = QStringLiteral("the secret key file does not hold a secret key");
        return {};
    }
    const MappedFile file(path);
    if (!file.ok()) {
        sodium_memzero(sk.data(), size_t(sk.size()));
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, file.data(), file.size(),
                         reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    return signature.toBase64();
}

SignatureCheck verifyFile(const QString& path, const QByteArray& signatureText, const QByteArray& publicKeyText)
{
    if (!sodiumReady())
        return SignatureCheck::NoKey;
    const QByteArray pk = decodeExact(publicKeyText, crypto_sign_PUBLICKEYBYTES);
    if (pk.isEmpty())
        return SignatureCheck::NoKey;
    const QByteArray signature = decodeExact(signatureText, crypto_sign_BYTES);
    if (signature.isEmpty())
        return SignatureCheck::Malformed;
    const MappedFile file(path);
    if (!file.ok())
        return SignatureCheck::Unreadable;
    const int result =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()), file.data(),
                                    file.size(), reinterpret_cast<const unsigned char*>(pk.constData()));
    return result == 0 ? SignatureCheck::Valid : SignatureCheck::Wrong;
}

} // namespace velor::update
