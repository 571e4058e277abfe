/*
 * Encrypts a backup file with a passphrase and opens it again, splitting the data into separately
 * keyed segments that worker threads handle in parallel. A random data key gives the segment keys;
 * the passphrase, through Argon2id, gives the keys that wrap the data key and check the header.
 * sealFile writes the segments first, the header last, and then commits. unsealFile goes the other
 * way: header, keys, key check, and only then the segments. Both go through SegmentRun, whose
 * calling thread runs the hooks. restoreSealedBackup unseals into a temporary copy and hands that
 * to restoreMainDatabase.
 */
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
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sodium.h>
#include <system_error>
#include <thread>
#include <vector>

namespace velor::backup {

namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'O', 'R', 'S', 'B', '\x1a'};
constexpr quint8 kVersion = 2;
constexpr quint8 kAlgorithm = 1;   // Argon2id 1.3, BLAKE2b subkeys, XChaCha20-Poly1305 secretstream
constexpr int kFixedPartSize = 56; // what the first chunk of every segment authenticates
// The wrapped key fills bytes 56 to 87 and the key check bytes 88 to 119, which makes the header
// 120 bytes long. Both lie outside the fixed part because they are filled in after the segments
// are sealed.
constexpr int kWrappedKeyOffset = kFixedPartSize;
constexpr int kKeyCheckOffset = 88;
// Each sealed chunk is longer than its plain one by this much, 17 bytes: 4096 plain bytes become
// 4113.
constexpr qint64 kAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr qint64 kStreamHeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// Goes into the derivation of the segment keys: with another text here, files sealed earlier would
// no longer open.
constexpr char kSegmentContext[crypto_kdf_CONTEXTBYTES + 1] = "VELORSEG";
// What a restore spends on a header's key derivation at most: a hostile header must not ask for more.
constexpr quint32 kMostPasses = 4;
constexpr quint64 kMostMemory = quint64(256) << 20;
// Bytes read or written with one call each, about: a worker holds twice that.
constexpr quint64 kBytesPerCall = quint64(1) << 20;
// Sealed bytes after which the calling thread has the disk flush what is written while the workers
// go on: the disk's flush then runs beside the sealing, and the commit's sync finds little left.
constexpr qint64 kFlushEvery = qint64(32) << 20;

// These sizes are built into the file layout and the Key type, so a library with other sizes must
// fail the build instead of shifting the offsets.
static_assert(kStreamHeaderSize == 24);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(crypto_kdf_KEYBYTES == 32);
static_assert(kKeyCheckOffset + 32 == kSealedHeaderSize);

using Key = std::array<unsigned char, 32>;

// Chunks of 64 KiB go 16 to a call and chunks of 1 MiB go one to a call; a larger chunk would
// divide to 0 without the max.
quint64 chunksPerCall(quint32 chunkSize)
{
    return std::max<quint64>(1, kBytesPerCall / chunkSize);
}

bool sodiumReady()
{
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure. The static keeps the first answer for the life of the process.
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
// constData does not detach, so the workers can read the one shared header through this overload
// at the same time.
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}
unsigned char* bytesOf(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// A keyed BLAKE2b hash over the first 88 header bytes, the wrapped key among them, so those bytes
// must be final before it is computed.
std::array<unsigned char, 32> keyCheck(const QByteArray& headerBytes, const SealingKeys& keys)
{
    std::array<unsigned char, 32> check{};
    crypto_generichash(check.data(), check.size(), bytesOf(headerBytes), kKeyCheckOffset, keys.check.data(),
                       keys.check.size());
    return check;
}

// The data key XOR the wrap key: wraps a data key, and unwraps a wrapped one.
void xorWithWrapKey(const std::array<unsigned char, 32>& key, const Key& wrap, Key* out)
{
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i] = key[i] ^ wrap[i];
}

// A key wiped when it goes out of scope.
struct WipedKey {
    Key bytes{};
    WipedKey() = default;
    WipedKey(const WipedKey&) = delete;
    WipedKey& operator=(const WipedKey&) = delete;
    // sodium_memzero and not memset, which a compiler may drop for memory that is about to go out
    // of scope.
    ~WipedKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Rounds up: 10000 bytes in chunks of 4096 make 3. An empty file still gets one chunk of no bytes,
// so that there is a final tag to authenticate.
quint64 chunkCount(quint64 plainLength, quint32 chunkSize)
{
    return plainLength == 0 ? 1 : (plainLength + chunkSize - 1) / chunkSize;
}

quint64 segmentSpan(const SealedHeader& h)
{
    return quint64(h.chunkSize) * h.chunksPerSegment;
}

quint64 segmentCount(const SealedHeader& h)
{
    return h.plainLength == 0 ? 1 : (h.plainLength + segmentSpan(h) - 1) / segmentSpan(h);
}

// Where segment i lies in the plain file and in the sealed one; all follows from the header.
struct Segment {
    quint64 index = 0;
    qint64 plainOffset = 0;
    qint64 plainLength = 0;
    qint64 sealedOffset = 0;
    quint64 chunks = 0;
};

// With 4096-byte chunks, 2 to a segment, and 10000 plain bytes, segment 1 starts at plain offset
// 8192, holds the last 1808 bytes in one chunk and lies at 120 + 8250 = 8370 in the sealed file.
// The segments before it are full, so one stride (24 + 8192 + 2 * 17) places them. i must be below
// segmentCount, or the unsigned subtraction wraps.
Segment segmentAt(const SealedHeader& h, quint64 i)
{
    const quint64 span = segmentSpan(h);
    Segment s;
    s.index = i;
    s.plainOffset = qint64(i * span);
    s.plainLength = qint64(std::min(span, h.plainLength - i * span));
    s.sealedOffset = qint64(kSealedHeaderSize + i * (kStreamHeaderSize + span + h.chunksPerSegment * kAbytes));
    s.chunks = chunkCount(quint64(s.plainLength), h.chunkSize);
    return s;
}

// Segment i's own key: a secretstream key is never shared by two segments, so none can stand in for
// another.
void deriveSegmentKey(const Key& dataKey, quint64 index, WipedKey* key)
{
    crypto_kdf_derive_from_key(key->bytes.data(), key->bytes.size(), index, kSegmentContext, dataKey.data());
}

// The buffers of one worker, wiped of plain bytes when it is done.
struct Batch {
    QByteArray plain;
    // Has room for the stream header beside a full batch of sealed chunks, since a segment's first
    // batch carries both.
    QByteArray sealed;
    explicit Batch(quint32 chunkSize)
        : plain(qsizetype(chunkSize * chunksPerCall(chunkSize)), Qt::Uninitialized),
          sealed(qsizetype(kStreamHeaderSize + (chunkSize + kAbytes) * chunksPerCall(chunkSize)), Qt::Uninitialized)
    {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { sodium_memzero(plain.data(), size_t(plain.size())); }
};

// The segments of one file sealed or opened by worker threads, each taking the next index, while the
// calling thread, the only one that may run the hooks (they process the window's events), reports the
// bytes done. The first failure wins and stops the others.
class SegmentRun {
public:
    using Work = std::function<void(SegmentRun&, quint64 index, Batch& buffers)>;
    SegmentRun(quint64 count, quint32 chunkSize, Work work)
        : m_count(count), m_chunkSize(chunkSize), m_work(std::move(work))
    {}

    // Whether the run has failed; workers look between batches.
    bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }
    void addDone(qint64 bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
    void fail(UnsealProblem problem, const QString& detail)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_failure.ok())
            m_failure = {problem, detail};
        m_stopped = true;
    }

    // `meanwhile`, if given, runs on the calling thread too, with the bytes done so far.
    UnsealResult run(const CopyHooks& hooks, const std::function<void(qint64 done)>& meanwhile = {})
    {
        // hardware_concurrency may return 0, which the clamp turns into 2. A file of one segment
        // still gets only one worker.
        const quint64 most = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        const int workers = int(std::min(m_count, most));
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i) {
            {
                // Counted before the thread exists, so that a worker that ends at once does not
                // take the count below zero.
                const std::lock_guard<std::mutex> hold(m_lock);
                ++m_working;
            }
            try {
                threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Takes back the count of the thread that did not start, or the wait below would
                // never see 0. The workers already running share out the segments among
                // themselves.
                const std::lock_guard<std::mutex> hold(m_lock);
                --m_working;
                break;
            }
        }
        // No thread to be had: the calling thread does the work, without hooks.
        if (threads.empty()) {
            // work() lowers this count again, so the loop below passes once and reports the bytes
            // in a single afterBlock call.
            ++m_working;
            work();
        }
        qint64 reported = 0;
        // Each round waits up to 10 ms, so beforeBlock is paced by time here and not by blocks.
        // afterBlock gets what was added since the last round: totals of 3 and then 5 MiB are
        // reported as 3 and 2. The total is read after the wait, so the last round includes what
        // the workers counted just before they ended.
        for (bool over = false; !over;) {
            if (hooks.beforeBlock)
                hooks.beforeBlock();
            {
                std::unique_lock<std::mutex> hold(m_lock);
                over = m_finished.wait_for(hold, std::chrono::milliseconds(10), [this] { return m_working == 0; });
            }
            const qint64 done = m_done.load(std::memory_order_relaxed);
            if (hooks.afterBlock && done > reported)
                hooks.afterBlock(done - reported);
            reported = done;
            if (meanwhile && !over)
                meanwhile(done);
        }
        for (std::thread& thread : threads)
            thread.join();
        // Needs no lock: the workers have been joined, so nothing writes m_failure any more.
        return m_failure;
    }

private:
    // m_next++ gives each index to one worker, whichever is free, so segments finish in no fixed
    // order; that works because each has its own key and its own place in both files. The inner
    // scope wipes the buffers before the worker counts itself out.
    void work()
    {
        {
            Batch buffers(m_chunkSize); // one set for all the worker's segments
            for (quint64 i = m_next++; i < m_count && !stopped(); i = m_next++)
                m_work(*this, i, buffers);
        }
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            --m_working;
        }
        m_finished.notify_all();
    }

    const quint64 m_count;
    const quint32 m_chunkSize;
    const Work m_work;
    std::atomic<quint64> m_next{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_lock;
    std::condition_variable m_finished;
    // Workers not yet finished, guarded by m_lock; run() ends its loop when this reaches 0.
    int m_working = 0;
    UnsealResult m_failure;
};

// The chunks of a segment form one secretstream and must be pushed in order; only whole segments
// run side by side. A stop or failure leaves the segment unfinished, so the output is of use only
// when the whole run succeeds.
void sealSegment(SegmentRun& run, const SealedHeader& h, const Key& dataKey, quint64 index, Batch& batch,
                 const ReadAt& read, const WriteAt& write)
{
    const Segment s = segmentAt(h, index);
    WipedKey key;
    deriveSegmentKey(dataKey, index, &key);
    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_push(&state, bytesOf(batch.sealed), key.bytes.data());
    qint64 sealedSize = kStreamHeaderSize; // the stream header goes out with the first batch
    qint64 plainAt = s.plainOffset;
    qint64 sealedAt = s.sealedOffset;
    quint64 chunksLeft = s.chunks;
    const qint64 plainEnd = s.plainOffset + s.plainLength;
    QString why;
    while (chunksLeft > 0 && !run.stopped()) {
        // The last batch may be shorter. With 64 KiB chunks a full batch holds 16 of them, 1048576
        // plain bytes, and as the first of its segment it is written as 24 + 16 * 65553 = 1048872
        // bytes.
        const qint64 size =
            std::min(qint64(std::min(chunksLeft, chunksPerCall(h.chunkSize)) * h.chunkSize), plainEnd - plainAt);
        if (!read(plainAt, batch.plain.data(), size, &why)) {
            run.fail(UnsealProblem::ReadFailed, why);
            break;
        }
        qint64 at = 0;
        // The body must run once even when size is 0: the single chunk of an empty file still has
        // to be pushed to carry the final tag.
        do {
            const qint64 part = std::min(qint64(h.chunkSize), size - at);
            // The first chunk also authenticates the header's fixed part, which ties the segment
            // to this file: under a header whose first 56 bytes differ it does not open.
            const bool first = chunksLeft == s.chunks;
            const bool last = chunksLeft == 1;
            unsigned long long length = 0;
            crypto_secretstream_xchacha20poly1305_push(
                &state, bytesOf(batch.sealed) + sealedSize, &length, bytesOf(batch.plain) + at, quint64(part),
                first ? bytesOf(h.bytes) : nullptr, first ? quint64(kFixedPartSize) : 0,
                last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                     : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
            sealedSize += qint64(length);
            at += part;
            --chunksLeft;
        } while (at < size);
        if (!write(sealedAt, batch.sealed.constData(), sealedSize, &why)) {
            run.fail(UnsealProblem::WriteFailed, why);
            break;
        }
        plainAt += size;
        sealedAt += sealedSize;
        // Later batches start at the front of the buffer, because the stream header is written
        // only once per segment.
        sealedSize = 0;
        run.addDone(size);
    }
    // The state holds key material, and the loop's failures leave by break, so they reach this
    // wipe too.
    sodium_memzero(&state, sizeof state);
}

// Mirrors sealSegment, but writes a batch only after each of its chunks has been authenticated.
// Batches written before a later one fails stay in the output, so the caller must discard it
// unless the whole run succeeds.
void unsealSegment(SegmentRun& run, const SealedHeader& h, const Key& dataKey, quint64 index, Batch& batch,
                   const ReadAt& read, const WriteAt& write)
{
    const Segment s = segmentAt(h, index);
    WipedKey key;
    deriveSegmentKey(dataKey, index, &key);
    crypto_secretstream_xchacha20poly1305_state state;
    qint64 plainAt = s.plainOffset;
    qint64 sealedAt = s.sealedOffset;
    quint64 chunksLeft = s.chunks;
    const qint64 plainEnd = s.plainOffset + s.plainLength;
    QString why;
    while (chunksLeft > 0 && !run.stopped()) {
        const bool firstBatch = chunksLeft == s.chunks;
        const quint64 chunks = std::min(chunksLeft, chunksPerCall(h.chunkSize));
        const qint64 size = std::min(qint64(chunks * h.chunkSize), plainEnd - plainAt);
        // A segment of one chunk with 1808 plain bytes takes 24 + 1808 + 17 = 1849 bytes here.
        const qint64 sealedSize = (firstBatch ? kStreamHeaderSize : 0) + size + qint64(chunks) * kAbytes;
        if (!read(sealedAt, batch.sealed.data(), sealedSize, &why)) {
            run.fail(UnsealProblem::ReadFailed, why);
            break;
        }
        qint64 from = 0;
        if (firstBatch) {
            if (crypto_secretstream_xchacha20poly1305_init_pull(&state, bytesOf(batch.sealed), key.bytes.data()) != 0) {
                run.fail(UnsealProblem::Changed, {});
                break;
            }
            from = kStreamHeaderSize;
        }
        qint64 at = 0;
        bool good = true;
        do {
            const qint64 part = std::min(qint64(h.chunkSize), size - at);
            const bool first = chunksLeft == s.chunks;
            unsigned long long length = 0;
            unsigned char tag = 0;
            // The tag is looked at only when the pull succeeded. A final tag that comes early, or
            // is missing at the end, shows that the stream does not end where the header says,
            // even though each chunk is authentic by itself.
            good = crypto_secretstream_xchacha20poly1305_pull(&state, bytesOf(batch.plain) + at, &length, &tag,
                                                              bytesOf(batch.sealed) + from, quint64(part + kAbytes),
                                                              first ? bytesOf(h.bytes) : nullptr,
                                                              first ? quint64(kFixedPartSize) : 0) == 0 &&
                   // The final tag on the segment's last chunk and only there.
                   (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) == (chunksLeft == 1);
            from += part + kAbytes;
            at += part;
            --chunksLeft;
        } while (good && at < size);
        if (!good) {
            run.fail(UnsealProblem::Changed, {});
            break;
        }
        if (!write(plainAt, batch.plain.constData(), size, &why)) {
            run.fail(UnsealProblem::WriteFailed, why);
            break;
        }
        plainAt += size;
        sealedAt += sealedSize;
        run.addDone(size);
    }
    sodium_memzero(&state, sizeof state);
}

// A temporary name of the program folder the caller removes on every path.
class RemovedFile {
public:
    // Removing at the start as well clears a file left by a run that was killed before its
    // destructor.
    explicit RemovedFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~RemovedFile() { QFile::remove(m_path); }
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;

private:
    QString m_path;
};

} // namespace

// For 10000 plain bytes in 4096-byte chunks, 2 to a segment, this gives 120 + 2 * 24 + 10000 + 3 *
// 17 = 10219. unsealSegments demands exactly this size, so the sum and segmentAt must change
// together.
quint64 SealedHeader::sealedLength() const
{
    return kSealedHeaderSize + segmentCount(*this) * kStreamHeaderSize + plainLength +
           chunkCount(plainLength, chunkSize) * quint64(kAbytes);
}

SealingKeys::~SealingKeys()
{
    sodium_memzero(wrap.data(), wrap.size());
    sodium_memzero(check.data(), check.size());
}

// Looks at the first 8 bytes only, so true does not mean that the file is complete or can be
// unsealed. A file that is shorter or cannot be opened counts as not sealed.
bool isSealedBackup(const QString& path)
{
    QFile file(path);
    QString ignored;
    if (!openRegularFile(file, QIODevice::ReadOnly, &ignored))
        return false;
    const QByteArray start = file.read(sizeof kMagic);
    return start.size() == qsizetype(sizeof kMagic) && std::memcmp(start.constData(), kMagic, sizeof kMagic) == 0;
}

// Reads from the device's current position, which must be the start of the file; problem must not
// be null. The version is judged before the full length, so a short file of another version is
// reported as unsupported and not as cut.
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
    h.chunksPerSegment = u32At(bytes, 28);
    h.plainLength = u64At(bytes, 32);
    std::memcpy(h.salt.data(), bytes.constData() + 40, h.salt.size());
    std::memcpy(h.wrappedKey.data(), bytes.constData() + kWrappedKeyOffset, h.wrappedKey.size());
    std::memcpy(h.keyCheck.data(), bytes.constData() + kKeyCheckOffset, h.keyCheck.size());
    // These numbers are used before any key can vouch for them, so they are bounded first. Passes
    // and memory limit the work of deriveSealingKeys, and the chunk size limits the workers'
    // buffers. The offsets stay far from overflow too: a segment spans at most 2^20 * 2^16 = 2^36
    // bytes and the plain file 2^40.
    const bool sane = bytes[10] == 0 && bytes[11] == 0 && h.passes >= crypto_pwhash_OPSLIMIT_MIN &&
                      h.passes <= kMostPasses && h.memoryBytes >= crypto_pwhash_MEMLIMIT_MIN &&
                      h.memoryBytes <= kMostMemory && h.chunkSize >= 4096 && h.chunkSize <= (1u << 20) &&
                      h.chunksPerSegment >= 1 && h.chunksPerSegment <= (1u << 16) &&
                      h.plainLength <= (quint64(1) << 40);
    if (!sane)
        return refuse(UnsealProblem::Changed);
    *problem = UnsealProblem::None;
    return h;
}

// One Argon2id run gives 64 bytes: the first 32 wrap the data key, the last 32 key the header
// check. Cost and salt come from the header, so opening repeats what sealing did. On false, for
// instance when the memory cannot be had, the keys must not be used.
bool deriveSealingKeys(const QByteArray& passphrase, const SealedHeader& header, SealingKeys* keys)
{
    if (!sodiumReady())
        return false;
    std::array<unsigned char, 64> both{};
    const bool derived =
        crypto_pwhash(both.data(), both.size(), passphrase.constData(), quint64(passphrase.size()), header.salt.data(),
                      header.passes, size_t(header.memoryBytes), crypto_pwhash_ALG_ARGON2ID13) == 0;
    std::memcpy(keys->wrap.data(), both.data(), 32);
    std::memcpy(keys->check.data(), both.data() + 32, 32);
    sodium_memzero(both.data(), both.size());
    return derived;
}

// Finds a wrong passphrase before any segment is read. A changed byte among the first 88 gives a
// mismatch too, so the two cases look the same here.
bool keysFitHeader(const SealedHeader& header, const SealingKeys& keys)
{
    const std::array<unsigned char, 32> check = keyCheck(header.bytes, keys);
    return sodium_memcmp(check.data(), header.keyCheck.data(), check.size()) == 0;
}

// Expects keys that passed keysFitHeader: with others the data key comes out wrong, and the first
// chunk fails as Changed instead of as a wrong passphrase.
UnsealResult unsealSegments(const ReadAt& read, qint64 sealedSize, const SealedHeader& header, const SealingKeys& keys,
                            const WriteAt& write, const CopyHooks& hooks)
{
    // The header fixes the exact length, so a shorter file is reported as cut and even one extra
    // byte as changed, before any worker starts.
    if (quint64(sealedSize) < header.sealedLength())
        return {UnsealProblem::Cut, {}};
    if (quint64(sealedSize) > header.sealedLength())
        return {UnsealProblem::Changed, {}};
    WipedKey dataKey;
    xorWithWrapKey(header.wrappedKey, keys.wrap, &dataKey.bytes);
    SegmentRun run(segmentCount(header), header.chunkSize, [&](SegmentRun& r, quint64 i, Batch& batch) {
        unsealSegment(r, header, dataKey.bytes, i, batch, read, write);
    });
    return run.run(hooks);
}

// Writes through QSaveFile, so destination is replaced only by the commit and the earlier returns
// leave it as it was. The limits must lie in the ranges readSealedHeader accepts, or the result
// could not be opened again.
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
    header.chunkSize = limits.chunkSize;
    header.chunksPerSegment = limits.chunksPerSegment;
    // The place of each segment follows from this length, so the source must not change while it
    // is being sealed.
    header.plainLength = quint64(in.size());
    randombytes_buf(header.salt.data(), header.salt.size());
    QByteArray& bytes = header.bytes;
    // The zeros also cover bytes 10 and 11, which readSealedHeader requires to be 0. The first 56
    // bytes must be complete before the segments start, because each segment authenticates them.
    bytes = QByteArray(kSealedHeaderSize, '\0');
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    bytes[8] = char(kVersion);
    bytes[9] = char(kAlgorithm);
    putU32(bytes, 12, header.passes);
    putU64(bytes, 16, header.memoryBytes);
    putU32(bytes, 24, header.chunkSize);
    putU32(bytes, 28, header.chunksPerSegment);
    putU64(bytes, 32, header.plainLength);
    std::memcpy(bytes.data() + 40, header.salt.data(), header.salt.size());

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = QStringLiteral("فايل %1 ساخته نشد: %2").arg(native(destination), out.errorString());
        return false;
    }
    // Owner only, whatever the umask, as every backup.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The passphrase's keys take a tenth of a second of their own: they are made beside the
    // encryption, which needs only the random data key, and go into the header at the end.
    WipedKey dataKey;
    randombytes_buf(dataKey.bytes.data(), dataKey.bytes.size());
    SealingKeys keys;
    bool derived = false;
    // Captures by reference, so the thread must be joined before this function returns and before
    // keys or derived is read. The header is shared with it and with the workers, and must not
    // change until they are done.
    const auto derive = [&] { derived = deriveSealingKeys(passphrase, header, &keys); };
    std::thread deriving;
    try {
        deriving = std::thread(derive);
    } catch (const std::system_error&) {
        derive(); // no thread to be had: first the keys, then the encryption
    }

    // The workers read and write at explicit offsets through the raw handles, so they do not
    // depend on a shared file position. Both files are opened unbuffered, so Qt holds back no
    // bytes.
    const int inHandle = in.handle();
    const int outHandle = out.handle();
    const ReadAt read = [inHandle](qint64 at, char* data, qint64 size, QString* e) {
        return readAt(inHandle, at, data, size, e);
    };
    const WriteAt write = [outHandle](qint64 at, const char* data, qint64 size, QString* e) {
        if (!writeAt(outHandle, at, data, size, e))
            return false;
        // The disk starts on each batch while the next is sealed; the commit's sync then waits less.
        startWritingBack(outHandle, at, size);
        return true;
    };
    SegmentRun run(segmentCount(header), header.chunkSize, [&](SegmentRun& r, quint64 i, Batch& batch) {
        sealSegment(r, header, dataKey.bytes, i, batch, read, write);
    });
    qint64 flushed = 0;
    UnsealResult sealed = run.run(hooks, [&](qint64 done) {
        // Counts from the last flush and not in fixed steps: after a flush at 33 MiB the next
        // comes at 65 MiB or later.
        if (done - flushed >= kFlushEvery) {
            syncWrittenData(outHandle);
            flushed = done;
        }
    });
    if (deriving.joinable())
        deriving.join();
    if (sealed.ok() && !derived) {
        out.cancelWriting();
        why = QStringLiteral("حافظه کافي براي ساختن کليد از رمز عبور نبود.");
        return false;
    }
    if (sealed.ok()) {
        // The wrapped key goes in before the key check, which covers it. Only now are bytes 0 to
        // 119 written, so an output abandoned earlier does not even begin with the magic.
        xorWithWrapKey(dataKey.bytes, keys.wrap, &header.wrappedKey);
        std::memcpy(bytes.data() + kWrappedKeyOffset, header.wrappedKey.data(), header.wrappedKey.size());
        const std::array<unsigned char, 32> check = keyCheck(bytes, keys);
        std::memcpy(bytes.data() + kKeyCheckOffset, check.data(), check.size());
        if (!write(0, bytes.constData(), bytes.size(), &sealed.detail))
            sealed.problem = UnsealProblem::WriteFailed;
    }
    if (sealed.problem == UnsealProblem::ReadFailed) {
        out.cancelWriting();
        why = QStringLiteral("خواندن فايل %1 ممکن نشد: %2").arg(native(source), sealed.detail);
        return false;
    }
    if (!sealed.ok()) {
        out.cancelWriting();
        why = writeFailureText(destination, sealed.detail);
        return false;
    }
    if (!out.commit()) {
        why = writeFailureText(destination, out.errorString());
        return false;
    }
    return true;
}

// The passphrase is tested before destination is touched, so a wrong one leaves an existing file
// there alone. From the removal on the old file is gone, and a failure in the segments or the sync
// removes the new one as well.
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
    // Given as ReadFailed because unsealMessage shows the detail for that problem, and the detail
    // names the lack of memory.
    if (!deriveSealingKeys(passphrase, *header, &keys))
        return {UnsealProblem::ReadFailed, QStringLiteral("حافظه کافي براي ساختن کليد از رمز عبور نبود.")};
    if (!keysFitHeader(*header, keys))
        return {UnsealProblem::WrongPassphrase, {}};
    QFile::remove(destination);
    QFile out(destination);
    // NewOnly makes the open fail if something has taken the name since the removal, instead of
    // writing into it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {UnsealProblem::WriteFailed, out.errorString()};
    // Owner only, whatever the umask: this file holds the examinees in the clear.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const int inHandle = in.handle();
    const int outHandle = out.handle();
    UnsealResult result = unsealSegments(
        [inHandle](qint64 at, char* data, qint64 size, QString* e) { return readAt(inHandle, at, data, size, e); },
        in.size(), *header, keys,
        [outHandle](qint64 at, const char* data, qint64 size, QString* e) {
            return writeAt(outHandle, at, data, size, e);
        },
        hooks);
    if (result.ok() && !syncFile(destination))
        result = {UnsealProblem::WriteFailed, QString::fromLocal8Bit(std::strerror(errno))};
    out.close();
    if (!result.ok())
        QFile::remove(destination);
    return result;
}

QString unsealMessage(const UnsealResult& result, const QString& path)
{
    const QString file = native(path);
    // Without a default case, a compiler can warn when a new problem is added but gets no text
    // here. The detail appears only for read and write failures.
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
    // The suffix keeps the opened copy apart from the staging file itself, whose path
    // restoreStagingPath gives.
    return restoreStagingPath(programFolder) + QStringLiteral(".unsealed");
}

RestoreResult restoreSealedBackup(const QString& backupFile, const QByteArray& passphrase, const QString& folder,
                                  const CopyHooks& hooks, const BackupChecker& check)
{
    const QString copy = unsealedCopyPath(folder);
    // Made before the unsealing, so the copy in the clear is removed on every return, whether or
    // not the restore succeeds.
    const RemovedFile removed(copy);
    const UnsealResult unsealed = unsealFile(backupFile, copy, passphrase, hooks);
    if (!unsealed.ok())
        return {RestoreOutcome::NotUnsealed, unsealMessage(unsealed, backupFile)};
    RestoreResult result = restoreMainDatabase(copy, folder, hooks, check, backupFile);
    // The user knows the file they chose, not the temporary one.
    result.detail.replace(native(copy), native(backupFile));
    return result;
}

// The bytes are zeroed before clear, which gives up the buffer without overwriting it. The
// passphrase should not be shared with another QByteArray: data() detaches a shared buffer, and
// then only this object's copy is zeroed.
void wipePassphrase(QByteArray& passphrase)
{
    if (!passphrase.isEmpty())
        sodium_memzero(passphrase.data(), size_t(passphrase.size()));
    passphrase.clear();
}

void wipePassphrase(QString& passphrase)
{
    // A QChar takes two bytes, so a passphrase of 8 characters has 16 bytes to wipe.
    if (!passphrase.isEmpty())
        sodium_memzero(passphrase.data(), size_t(passphrase.size()) * sizeof(QChar));
    passphrase.clear();
}

} // namespace velor::backup
