#pragma once

#include "backup/backup.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

namespace velor::backup {

// A sealed backup is the main database encrypted with a key made from a passphrase, so that a lost
// copy shows nothing of the examinees. Layout (little-endian):
//   "VELORSB" 0x1a | version 2 | algorithm 1 | 2 zero bytes | Argon2id passes (u32) | Argon2id memory
//   in bytes (u64) | plain chunk size (u32) | chunks per segment (u32) | plain length (u64) | salt (16)
//   | wrapped data key (32) | key check (32: BLAKE2b of everything before it, keyed by the check key)
// then the segments. The data key is random; Argon2id of the passphrase and salt gives a wrap key and
// the check key, and the header holds the data key XOR the wrap key (the salt is new in every file,
// so the wrap key is used once). The database is cut into segments of `chunks per segment` chunks;
// segment i is its own XChaCha20-Poly1305 secretstream keyed by the data key's subkey i: its 24-byte
// stream header, then its chunks, the last one (and only that one) tagged final, the first one
// authenticating the header's fixed part (up to the wrapped key) as associated data. Segments are
// sealed and opened side by side; the plain length alone fixes how many there are and where each one
// lies, so a segment moved, dropped, repeated or cut off, or bytes added, do not pass.
inline constexpr int kSealedHeaderSize = 120;
inline constexpr quint32 kSealedChunkSize = 64 * 1024;
inline constexpr quint32 kSealedChunksPerSegment = 128;

// How a backup is sealed. Key derivation: Argon2id at libsodium's interactive level (2 passes over
// 64 MiB), about a tenth of a second, run beside the encryption so that sealing stays about as fast
// as a copy. Chunks and segments: 64 KiB chunks, 8 MiB segments, small enough for the workers to
// share a file evenly; tests make them smaller to cross many segments with small files.
struct SealingLimits {
    quint32 passes = 2;
    quint64 memoryBytes = quint64(64) << 20;
    quint32 chunkSize = kSealedChunkSize;
    quint32 chunksPerSegment = kSealedChunksPerSegment;
};

struct SealedHeader {
    quint32 passes = 0;
    quint64 memoryBytes = 0;
    quint32 chunkSize = 0;
    quint32 chunksPerSegment = 0;
    quint64 plainLength = 0;
    std::array<unsigned char, 16> salt{};
    std::array<unsigned char, 32> wrappedKey{};
    std::array<unsigned char, 32> keyCheck{};
    QByteArray bytes; // the header as written

    // The file's length that the header promises.
    quint64 sealedLength() const;
};

enum class UnsealProblem {
    None,
    NotSealed,          // no sealed backup's header
    UnsupportedVersion, // sealed by a newer version of the program
    WrongPassphrase,
    Changed, // a byte of the file differs from what was sealed, or bytes were added
    Cut,     // the file ends before its last chunk
    ReadFailed,
    WriteFailed,
};

struct UnsealResult {
    UnsealProblem problem = UnsealProblem::None;
    QString detail; // the system's words for a failed read or write
    bool ok() const { return problem == UnsealProblem::None; }
};

// The two keys a passphrase gives for one header: the wrap key of the data key and the key check's.
// Wiped when it goes out of scope.
struct SealingKeys {
    std::array<unsigned char, 32> wrap{};
    std::array<unsigned char, 32> check{};
    SealingKeys() = default;
    SealingKeys(const SealingKeys&) = delete;
    SealingKeys& operator=(const SealingKeys&) = delete;
    ~SealingKeys();
};

// Reads or writes `size` bytes at `offset` of a sealed or plain file; false with the system's words in
// *error. Called by several worker threads at once.
using ReadAt = std::function<bool(qint64 offset, char* data, qint64 size, QString* error)>;
using WriteAt = std::function<bool(qint64 offset, const char* data, qint64 size, QString* error)>;

// Whether the file starts like a sealed backup (its magic bytes), whatever follows.
bool isSealedBackup(const QString& path);

// Reads and checks the header at the start of `in`: NotSealed, UnsupportedVersion, Cut (shorter
// than a header) or Changed (values no sealer writes, or limits beyond what a restore may spend).
std::optional<SealedHeader> readSealedHeader(QIODevice& in, UnsealProblem* problem);

// Derives the keys of a header from the passphrase (Argon2id with the header's salt and limits).
// False only when the memory for it cannot be had.
bool deriveSealingKeys(const QByteArray& passphrase, const SealedHeader& header, SealingKeys* keys);

// Whether keys fit the header: false for a wrong passphrase.
bool keysFitHeader(const SealedHeader& header, const SealingKeys& keys);

// Decrypts the segments that follow the header of a sealed file of sealedSize bytes, read through
// `read`, and writes the plain bytes through `write` at their place. Changed for a chunk that fails
// its authentication or trailing bytes, Cut for a file shorter than its header says. The hooks run on
// the calling thread only, while worker threads do the work.
UnsealResult unsealSegments(const ReadAt& read, qint64 sealedSize, const SealedHeader& header, const SealingKeys& keys,
                            const WriteAt& write, const CopyHooks& hooks = {});

// Seals source into destination, written under a temporary name and put in place only when whole.
// The hooks run on the calling thread only. On failure, *error holds a Persian description.
bool sealFile(const QString& source, const QString& destination, const QByteArray& passphrase, QString* error,
              const CopyHooks& hooks = {}, const SealingLimits& limits = {});

// Opens a sealed backup with its passphrase into `destination` (created owner-only, replaced if
// present). The hooks run on the calling thread only. On any problem, destination is removed.
UnsealResult unsealFile(const QString& sealed, const QString& destination, const QByteArray& passphrase,
                        const CopyHooks& hooks = {});

// The Persian sentence for a problem of the sealed backup at path.
QString unsealMessage(const UnsealResult& result, const QString& path);

// Restores a sealed backup: opens it into a private temporary file of the program folder, then
// restores that file as restoreMainDatabase does (same checks); the temporary file is removed on
// every path. A problem of the sealed file gives RestoreOutcome::NotUnsealed with its message.
RestoreResult restoreSealedBackup(const QString& backupFile, const QByteArray& passphrase, const QString& folder,
                                  const CopyHooks& hooks = keepResponsive(),
                                  const BackupChecker& check = mainDatabaseReason);

// The temporary file a sealed backup is opened into before its restore.
QString unsealedCopyPath(const QString& programFolder);

// Wipes a passphrase held in memory (QString or bytes) as far as Qt lets us.
void wipePassphrase(QByteArray& passphrase);
void wipePassphrase(QString& passphrase);

} // namespace velor::backup
