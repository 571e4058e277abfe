#include "backup/sealed_backup.h"

#include "storage/durable_file.h"
#include "storage/file_sync.h"
#include "storage/program_folder.h"
#include "storage/regular_file.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace velor::backup {

namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'O', 'R', 'S', 'B', '\x1a'};
constexpr quint8 kVersion = 1;
constexpr quint8 kAlgorithm = 1; // Argon2id 1.3, XChaCha20-Poly1305 secretstream
constexpr int kKeyCheckOffset = 76;
constexpr qint64 kAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// What a restore spends on a header's key derivation at most: a hostile header must not ask for more.
constexpr quint32 kMostPasses = 4;
constexpr quint64 kMostMemory = quint64(256) << 20;
// Chunks read or written with one call each.
constexpr int kChunksPerCall = 16;

static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void putU32(QByteArray& bytes, int at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}
void putU64(QByteArray& bytes, int at, quint64 v)
{
    qToLittleEndian(v, bytes.data() + at);
}
quint32 u32At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint64 u64At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

std::array<unsigned char, 32> keyCheck(const QByteArray& headerBytes, const SealingKeys& keys)
{
    std::array<unsigned char, 32> check{};
    crypto_generichash(check.data(), check.size(), bytesOf(headerBytes), kKeyCheckOffset, keys.check.data(),
                       keys.check.size());
    return check;
}

quint64 chunkCount(quint64 plainLength, quint32 chunkSize)
{
    return plainLength == 0 ? 1 : (plainLength + chunkSize - 1) / chunkSize;
}

// A temporary name of the program folder the caller removes on every path.
class RemovedFile {
public:
    explicit RemovedFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~RemovedFile() { QFile::remove(m_path); }
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;

private:
    QString m_path;
};

} // namespace

quint64 SealedHeader::sealedLength() const
{
    return kSealedHeaderSize + plainLength + chunkCount(plainLength, chunkSize) * quint64(kAbytes);
}

SealingKeys::~SealingKeys()
{
    sodium_memzero(stream.data(), stream.size());
    sodium_memzero(check.data(), check.size());
}

bool isSealedBackup(const QString& path)
{
    QFile file(path);
    QString ignored;
    if (!openRegularFile(file, QIODevice::ReadOnly, &ignored))
        return false;
    const QByteArray start = file.read(sizeof kMagic);
    return start.size() == qsizetype(sizeof kMagic) && std::memcmp(start.constData(), kMagic, sizeof kMagic) == 0;
}

std::optional<SealedHeader> readSealedHeader(QIODevice& in, UnsealProblem* problem)
{
    const QByteArray bytes = in.read(kSealedHeaderSize);
    const auto refuse = [problem](UnsealProblem p) {
        *problem = p;
        return std::nullopt;
    };
    if (bytes.size() < qsizetype(sizeof kMagic) || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return refuse(UnsealProblem::NotSealed);
    if (bytes.size() < 10)
        return refuse(UnsealProblem::Cut);
    if (quint8(bytes[8]) != kVersion || quint8(bytes[9]) != kAlgorithm)
        return refuse(UnsealProblem::UnsupportedVersion);
    if (bytes.size() < kSealedHeaderSize)
        return refuse(UnsealProblem::Cut);
    SealedHeader h;
    h.bytes = bytes;
    h.passes = u32At(bytes, 12);
    h.memoryBytes = u64At(bytes, 16);
    h.chunkSize = u32At(bytes, 24);
    h.plainLength = u64At(bytes, 28);
    std::memcpy(h.salt.data(), bytes.constData() + 36, h.salt.size());
    std::memcpy(h.streamHeader.data(), bytes.constData() + 52, h.streamHeader.size());
    std::memcpy(h.keyCheck.data(), bytes.constData() + kKeyCheckOffset, h.keyCheck.size());
    const bool sane = bytes[10] == 0 && bytes[11] == 0 && h.passes >= crypto_pwhash_OPSLIMIT_MIN &&
                      h.passes <= kMostPasses && h.memoryBytes >= crypto_pwhash_MEMLIMIT_MIN &&
                      h.memoryBytes <= kMostMemory && h.chunkSize >= 4096 && h.chunkSize <= (1u << 20) &&
                      h.plainLength <= (quint64(1) << 40);
    if (!sane)
        return refuse(UnsealProblem::Changed);
    *problem = UnsealProblem::None;
    return h;
}

bool deriveSealingKeys(const QByteArray& passphrase, const SealedHeader& header, SealingKeys* keys)
{
    if (!sodiumReady())
        return false;
    std::array<unsigned char, 64> both{};
    const bool derived =
        crypto_pwhash(both.data(), both.size(), passphrase.constData(), quint64(passphrase.size()), header.salt.data(),
                      header.passes, size_t(header.memoryBytes), crypto_pwhash_ALG_ARGON2ID13) == 0;
    std::memcpy(keys->stream.data(), both.data(), 32);
    std::memcpy(keys->check.data(), both.data() + 32, 32);
    sodium_memzero(both.data(), both.size());
    return derived;
}

bool keysFitHeader(const SealedHeader& header, const SealingKeys& keys)
{
    const std::array<unsigned char, 32> check = keyCheck(header.bytes, keys);
    return sodium_memcmp(check.data(), header.keyCheck.data(), check.size()) == 0;
}

UnsealResult unsealChunks(QIODevice& in, qint64 inSize, const SealedHeader& header, const SealingKeys& keys,
                          QIODevice& out, const CopyHooks& hooks)
{
    if (quint64(inSize) < header.sealedLength())
        return {UnsealProblem::Cut, {}};
    if (quint64(inSize) > header.sealedLength())
        return {UnsealProblem::Changed, {}};
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header.streamHeader.data(), keys.stream.data()) != 0)
        return {UnsealProblem::Changed, {}};
    const qint64 sealedChunk = qint64(header.chunkSize) + kAbytes;
    QByteArray sealed(sealedChunk * kChunksPerCall, Qt::Uninitialized);
    QByteArray plain(qint64(header.chunkSize) * kChunksPerCall, Qt::Uninitialized);
    quint64 chunksLeft = chunkCount(header.plainLength, header.chunkSize);
    qint64 cipherLeft = inSize - kSealedHeaderSize;
    bool first = true;
    UnsealResult result;
    while (chunksLeft > 0) {
        const qint64 want = std::min(cipherLeft, qint64(sealed.size()));
        if (hooks.beforeBlock)
            hooks.beforeBlock();
        if (in.read(sealed.data(), want) != want) {
            result = {UnsealProblem::ReadFailed, in.errorString()};
            break;
        }
        qint64 at = 0;
        qint64 plainSize = 0;
        while (at < want) {
            const qint64 size = std::min(sealedChunk, want - at);
            unsigned long long length = 0;
            unsigned char tag = 0;
            const QByteArray& ad = first ? header.bytes : QByteArray();
            if (crypto_secretstream_xchacha20poly1305_pull(
                    &state, reinterpret_cast<unsigned char*>(plain.data()) + plainSize, &length, &tag,
                    reinterpret_cast<const unsigned char*>(sealed.constData()) + at, quint64(size),
                    first ? bytesOf(ad) : nullptr, first ? quint64(ad.size()) : 0) != 0) {
                result = {UnsealProblem::Changed, {}};
                break;
            }
            first = false;
            --chunksLeft;
            // The final tag on the last chunk and only there.
            const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
            if (final != (chunksLeft == 0)) {
                result = {UnsealProblem::Changed, {}};
                break;
            }
            at += size;
            plainSize += qint64(length);
        }
        if (!result.ok())
            break;
        if (out.write(plain.constData(), plainSize) != plainSize) {
            result = {UnsealProblem::WriteFailed, out.errorString()};
            break;
        }
        if (hooks.afterBlock)
            hooks.afterBlock(plainSize);
        cipherLeft -= want;
    }
    sodium_memzero(&state, sizeof state);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return result;
}

bool sealFile(const QString& source, const QString& destination, const QByteArray& passphrase, QString* error,
              const CopyHooks& hooks, const SealingLimits& limits)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    if (!sodiumReady()) {
        why = QStringLiteral("کتابخانه رمزنگاري (libsodium) آماده نشد.");
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        why = QStringLiteral("فايل %1 باز نشد: %2").arg(native(source), in.errorString());
        return false;
    }
    SealedHeader header;
    header.passes = limits.passes;
    header.memoryBytes = limits.memoryBytes;
    header.chunkSize = kSealedChunkSize;
    header.plainLength = quint64(in.size());
    randombytes_buf(header.salt.data(), header.salt.size());
    SealingKeys keys;
    if (!deriveSealingKeys(passphrase, header, &keys)) {
        why = QStringLiteral("حافظه کافي براي ساختن کليد از رمز عبور نبود.");
        return false;
    }
    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_push(&state, header.streamHeader.data(), keys.stream.data());
    QByteArray& bytes = header.bytes;
    bytes = QByteArray(kSealedHeaderSize, '\0');
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    bytes[8] = char(kVersion);
    bytes[9] = char(kAlgorithm);
    putU32(bytes, 12, header.passes);
    putU64(bytes, 16, header.memoryBytes);
    putU32(bytes, 24, header.chunkSize);
    putU64(bytes, 28, header.plainLength);
    std::memcpy(bytes.data() + 36, header.salt.data(), header.salt.size());
    std::memcpy(bytes.data() + 52, header.streamHeader.data(), header.streamHeader.size());
    const std::array<unsigned char, 32> check = keyCheck(bytes, keys);
    std::memcpy(bytes.data() + kKeyCheckOffset, check.data(), check.size());

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = QStringLiteral("فايل %1 ساخته نشد: %2").arg(native(destination), out.errorString());
        return false;
    }
    // Owner only, whatever the umask, as every backup.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto writeFailed = [&] {
        why = QStringLiteral("نوشتن در فايل %1 ممکن نشد: %2").arg(native(destination), out.errorString());
        out.cancelWriting();
        sodium_memzero(&state, sizeof state);
        return false;
    };
    if (out.write(bytes) != bytes.size())
        return writeFailed();
    const qint64 chunk = header.chunkSize;
    QByteArray plain(chunk * kChunksPerCall, Qt::Uninitialized);
    QByteArray sealed((chunk + kAbytes) * kChunksPerCall, Qt::Uninitialized);
    qint64 left = in.size();
    bool first = true;
    do {
        const qint64 size = std::min(left, qint64(plain.size()));
        if (hooks.beforeBlock)
            hooks.beforeBlock();
        if (in.read(plain.data(), size) != size) {
            why = QStringLiteral("خواندن فايل %1 ممکن نشد: %2").arg(native(source), in.errorString());
            out.cancelWriting();
            sodium_memzero(&state, sizeof state);
            return false;
        }
        left -= size;
        qint64 sealedSize = 0;
        qint64 at = 0;
        do {
            const qint64 part = std::min(chunk, size - at);
            const bool last = left == 0 && at + part == size;
            unsigned long long length = 0;
            crypto_secretstream_xchacha20poly1305_push(
                &state, reinterpret_cast<unsigned char*>(sealed.data()) + sealedSize, &length,
                reinterpret_cast<const unsigned char*>(plain.constData()) + at, quint64(part),
                first ? bytesOf(bytes) : nullptr, first ? quint64(bytes.size()) : 0,
                last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                     : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
            first = false;
            sealedSize += qint64(length);
            at += part;
        } while (at < size);
        if (out.write(sealed.constData(), sealedSize) != sealedSize)
            return writeFailed();
        // The disk starts on each batch while the next is sealed; the commit's sync then waits less.
        startWritingBack(out.handle(), out.pos() - sealedSize, sealedSize);
        if (hooks.afterBlock)
            hooks.afterBlock(size);
    } while (left > 0);
    sodium_memzero(&state, sizeof state);
    sodium_memzero(plain.data(), size_t(plain.size()));
    if (!out.commit()) {
        why = QStringLiteral("فايل %1 ذخيره نشد: %2").arg(native(destination), out.errorString());
        return false;
    }
    return true;
}

UnsealResult unsealFile(const QString& sealed, const QString& destination, const QByteArray& passphrase,
                        const CopyHooks& hooks)
{
    QFile in(sealed);
    QString reason;
    if (!openRegularFile(in, QIODevice::ReadOnly | QIODevice::Unbuffered, &reason))
        return {UnsealProblem::ReadFailed, reason};
    UnsealProblem problem = UnsealProblem::None;
    const std::optional<SealedHeader> header = readSealedHeader(in, &problem);
    if (!header)
        return {problem, {}};
    SealingKeys keys;
    if (!deriveSealingKeys(passphrase, *header, &keys))
        return {UnsealProblem::ReadFailed, QStringLiteral("حافظه کافي براي ساختن کليد از رمز عبور نبود.")};
    if (!keysFitHeader(*header, keys))
        return {UnsealProblem::WrongPassphrase, {}};
    QFile::remove(destination);
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {UnsealProblem::WriteFailed, out.errorString()};
    // Owner only, whatever the umask: this file holds the examinees in the clear.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    UnsealResult result = unsealChunks(in, in.size(), *header, keys, out, hooks);
    if (result.ok() && (!out.flush() || !syncFile(destination)))
        result = {UnsealProblem::WriteFailed, out.errorString()};
    out.close();
    if (!result.ok())
        QFile::remove(destination);
    return result;
}

QString unsealMessage(const UnsealResult& result, const QString& path)
{
    const QString file = native(path);
    switch (result.problem) {
    case UnsealProblem::None:
        return QString();
    case UnsealProblem::NotSealed:
        return QStringLiteral("فايل %1 نسخه پشتيبان رمزدار نيست.").arg(file);
    case UnsealProblem::UnsupportedVersion:
        return QStringLiteral("فايل %1 با نسخه جديدتري از برنامه رمزدار شده است؛ آن را با همان نسخه بازيابي کنيد.")
            .arg(file);
    case UnsealProblem::WrongPassphrase:
        return QStringLiteral("رمز عبور نسخه پشتيبان %1 درست نيست.").arg(file);
    case UnsealProblem::Changed:
        return QStringLiteral("نسخه پشتيبان رمزدار %1 پس از تهيه تغيير کرده يا آسيب ديده است و قابل اعتماد نيست.")
            .arg(file);
    case UnsealProblem::Cut:
        return QStringLiteral("نسخه پشتيبان رمزدار %1 ناقص است (انتهاي فايل وجود ندارد).").arg(file);
    case UnsealProblem::ReadFailed:
        return QStringLiteral("خواندن فايل %1 ممکن نشد: %2").arg(file, result.detail);
    case UnsealProblem::WriteFailed:
        return QStringLiteral("باز کردن نسخه پشتيبان رمزدار %1 ممکن نشد: %2").arg(file, result.detail);
    }
    return QString();
}

QString unsealedCopyPath(const QString& programFolder)
{
    return restoreStagingPath(programFolder) + QStringLiteral(".unsealed");
}

RestoreResult restoreSealedBackup(const QString& backupFile, const QByteArray& passphrase, const QString& folder,
                                  const CopyHooks& hooks, const BackupChecker& check)
{
    const QString copy = unsealedCopyPath(folder);
    const RemovedFile removed(copy);
    const UnsealResult unsealed = unsealFile(backupFile, copy, passphrase, hooks);
    if (!unsealed.ok())
        return {RestoreOutcome::NotUnsealed, unsealMessage(unsealed, backupFile)};
    RestoreResult result = restoreMainDatabase(copy, folder, hooks, check, backupFile);
    // The user knows the file they chose, not the temporary one.
    result.detail.replace(native(copy), native(backupFile));
    return result;
}

void wipePassphrase(QByteArray& passphrase)
{
    if (!passphrase.isEmpty())
        sodium_memzero(passphrase.data(), size_t(passphrase.size()));
    passphrase.clear();
}

void wipePassphrase(QString& passphrase)
{
    if (!passphrase.isEmpty())
        sodium_memzero(passphrase.data(), size_t(passphrase.size()) * sizeof(QChar));
    passphrase.clear();
}

} // namespace velor::backup
