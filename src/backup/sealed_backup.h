#pragma once

#include "backup/backup.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QIODevice;

namespace velor::backup {

// A sealed backup is the main database encrypted with a key made from a passphrase, so that a lost
// copy shows nothing of the examinees. Layout (little-endian):
//   "VELORSB" 0x1a | version 1 | algorithm 1 | 2 zero bytes | Argon2id passes (u32) | Argon2id memory
//   in bytes (u64) | plain chunk size (u32) | plain length (u64) | salt (16) | secretstream header (24)
//   | key check (32: BLAKE2b of everything before it, keyed by the passphrase's second key)
// then the database in chunks of the chunk size, each sealed by XChaCha20-Poly1305 secretstream, the
// last one tagged final; the first chunk authenticates the whole header as associated data.
inline constexpr int kSealedHeaderSize = 108;
inline constexpr quint32 kSealedChunkSize = 64 * 1024;

// Key derivation limits a backup is sealed with: Argon2id at libsodium's interactive level
// (2 passes over 64 MiB), about a tenth of a second, so sealing stays about as fast as a copy.
struct SealingLimits {
    quint32 passes = 2;
    quint64 memoryBytes = quint64(64) << 20;
};

struct SealedHeader {
    quint32 passes = 0;
    quint64 memoryBytes = 0;
    quint32 chunkSize = 0;
    quint64 plainLength = 0;
    std::array<unsigned char, 16> salt{};
    std::array<unsigned char, 24> streamHeader{};
    std::array<unsigned char, 32> keyCheck{};
    QByteArray bytes; // the header as written, authenticated with the first chunk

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

// The two keys a passphrase gives for one header: the stream's and the key check's. Wiped when it
// goes out of scope.
struct SealingKeys {
    std::array<unsigned char, 32> stream{};
    std::array<unsigned char, 32> check{};
    SealingKeys() = default;
    SealingKeys(const SealingKeys&) = delete;
    SealingKeys& operator=(const SealingKeys&) = delete;
    ~SealingKeys();
};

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

// Decrypts the chunks that follow the header in `in` (its total size known) to `out`. Changed for a
// chunk that fails its authentication or trailing bytes, Cut for a file shorter than its header says.
UnsealResult unsealChunks(QIODevice& in, qint64 inSize, const SealedHeader& header, const SealingKeys& keys,
                          QIODevice& out, const CopyHooks& hooks = {});

// Seals source into destination, written under a temporary name and put in place only when whole.
// On failure, *error holds a Persian description.
bool sealFile(const QString& source, const QString& destination, const QByteArray& passphrase, QString* error,
              const CopyHooks& hooks = {}, const SealingLimits& limits = {});

// Opens a sealed backup with its passphrase into `destination` (created owner-only, replaced if
// present). On any problem, destination is removed.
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
