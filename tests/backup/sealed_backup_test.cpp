// Sealed backups: what a lost copy shows, and that a restore takes only the untouched file with its
// passphrase and changes nothing otherwise.
#include "support/file_bytes.h"
#include "support/program_folder.h"
#include "support/shell_fixture.h"

#include "backup/backup.h"
#include "backup/backup_lock.h"
#include "backup/sealed_backup.h"
#include "backup/ui/backup_window.h"
#include "storage/durable_file.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <set>
#include <thread>

using namespace velor;
using namespace velor::testing;
using backup::UnsealProblem;

namespace {

// Sealing and opening share this one value. The wrong-passphrase case appends a single "!" to it,
// so even a near miss must be refused.
const QByteArray kPassphrase = "a passphrase of the clinic";
// Fast key derivation for the tests that seal many files; a restore honours whatever the header says.
const backup::SealingLimits kQuick{1, 8192};
// The same with the smallest chunks, two to a segment, so that small files cross many segments.
const backup::SealingLimits kSmallSegments{1, 8192, 4096, 2};
// Must equal chunk size times chunks per segment of kSmallSegments, 4096 * 2 = 8192, because the
// size formula and the slicing of segments below rely on it. The 8192 among the key derivation
// limits is a separate setting that only happens to be equal.
constexpr qint64 kSmallSegment = 2 * 4096;
constexpr qint64 kStreamHeader = 24;
constexpr qint64 kTag = 17;

// The sealed size of `length` plain bytes: the header, then per segment its stream header and per chunk
// its tag.
qint64 sealedSize(qint64 length, qint64 chunk, qint64 segment)
{
    // Both counts round up, and an empty file still takes one chunk in one segment. With chunk
    // 4096 and segment 8192, 8193 plain bytes give 3 chunks and 2 segments, so the result is the
    // header + 2 * 24 + 8193 + 3 * 17 = the header + 8292.
    const qint64 chunks = length == 0 ? 1 : (length + chunk - 1) / chunk;
    const qint64 segments = length == 0 ? 1 : (length + segment - 1) / segment;
    return backup::kSealedHeaderSize + segments * kStreamHeader + length + chunks * kTag;
}

// Random content makes any misplaced or repeated block show up when the opened file is compared
// with the source. The bytes differ from run to run, so a test may rely on their length only.
QByteArray randomBytes(qint64 length)
{
    // Leaving the buffer uninitialized is fine because the loop below writes each byte.
    QByteArray data(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// A program folder whose main file holds an examinee with a name to look for.
struct SealedFixture {
    ProgramFolder folder;
    QString sealed;
    // Bytes of the main file after the second examinee was added. They differ from what the backup
    // holds, so a restore that wrongly went through could not pass for an untouched file.
    QByteArray mainBefore;

    // The order matters: insert examinee 7, seal, add examinee 8, then take the snapshot. The
    // checks are EXPECT rather than ASSERT because a fatal assertion returns from its function,
    // which a constructor does not allow. A failed setup is therefore reported, but the test body
    // still runs.
    SealedFixture()
    {
        {
            // The inner scope lets go of the database before the backup reads its file.
            auto db = folder.open(DbFile::Main);
            EXPECT_TRUE(db->insertRow(QStringLiteral("IDE"),
                                      {QStringLiteral("Code"), QStringLiteral("FName"), QStringLiteral("LName")},
                                      {QStringLiteral("7"), QStringLiteral("Quetzalwood"), QStringLiteral("کوثري")}));
        }
        sealed = folder.file("Back/sealed.mdbB");
        QString error;
        // The passphrase as last argument is what makes this backup a sealed one. No sealing
        // limits are passed here, unlike in the tests that call sealFile directly.
        EXPECT_TRUE(backup::backupMainDatabase(folder.path(), sealed, &error, {}, kPassphrase)) << error.toStdString();
        // What a restore would replace, now with a second examinee.
        auto db = folder.open(DbFile::Main);
        addExaminee(*db, QStringLiteral("8"));
        // The handle is released before the bytes are read, so that the snapshot is not taken from
        // under an open database.
        db.reset();
        mainBefore = bytesOf(folder.file(DbFile::Main));
    }

    // Restores over the fixture's own folder, so the main file is at stake in each call and
    // expectUntouched can judge a refusal.
    backup::RestoreResult restore(const QString& file, const QByteArray& passphrase)
    {
        return backup::restoreSealedBackup(file, passphrase, folder.path(), {});
    }

    // Nothing changed and nothing of the attempt left behind.
    void expectUntouched()
    {
        // Comparing bytes rather than rows also catches a rewrite that would leave the same
        // examinees in the table.
        EXPECT_EQ(bytesOf(folder.file(DbFile::Main)), mainBefore);
        // The two places where a restore puts intermediate files: the opened copy of the sealed
        // backup and the staging file. A leftover opened copy would hold the examinees in plain
        // form.
        EXPECT_FALSE(QFile::exists(backup::unsealedCopyPath(folder.path())));
        EXPECT_FALSE(QFile::exists(restoreStagingPath(folder.path())));
    }
};

} // namespace

// The sealed file is searched for text known to be in the plain one, then restored. Examinee 7 is
// in the backup and 8 was added later, so the list of codes afterwards tells which state the
// program file is in.
TEST(SealedBackup, ShowsNothingOfTheExamineesAndRestoresWithItsPassphrase)
{
    SealedFixture f;
    const QByteArray sealed = bytesOf(f.sealed);
    const QByteArray main = bytesOf(f.folder.file(DbFile::Main));
    // Looks for a Latin name, a Persian name as UTF-8 and the table's name, so the structure of
    // the database must be hidden as well as its rows.
    for (const QByteArray& name : {QByteArray("Quetzalwood"), QStringLiteral("کوثري").toUtf8(), QByteArray("IDE")}) {
        // Control for the next line: a name missing from the sealed file proves something only if
        // a plain search finds it in the main file.
        EXPECT_TRUE(main.contains(name)) << name.toStdString();
        EXPECT_FALSE(sealed.contains(name)) << name.toStdString();
    }
    EXPECT_TRUE(backup::isSealedBackup(f.sealed));
    EXPECT_FALSE(backup::isSealedBackup(f.folder.file(DbFile::Main)));
    // The sealed file must not be readable by the group or by others, even though its content is
    // encrypted.
    EXPECT_EQ(QFile::permissions(f.sealed) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const backup::RestoreResult result = f.restore(f.sealed, kPassphrase);
    ASSERT_EQ(result.outcome, backup::RestoreOutcome::Restored) << result.detail.toStdString();
    auto db = f.folder.open(DbFile::Main);
    // Examinee 8 is gone, which shows that the restore replaces the whole file and does not merge
    // rows.
    EXPECT_EQ(examineeCodes(*db), QStringList({"7"}));
    // The plain intermediate copy has to go after a success too, not just after a refusal.
    EXPECT_FALSE(QFile::exists(backup::unsealedCopyPath(f.folder.path())));
}

// Each fault has its own message, and none of them changes the program's file or leaves a file behind.
TEST(SealedBackup, RefusesAWrongPassphraseAChangedByteAndACutFile)
{
    SealedFixture f;
    const QByteArray good = bytesOf(f.sealed);
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray passphrase;
        UnsealProblem problem;
        const char* phrase; // in the message
    };
    // Works on a copy, so the cases do not add up. XOR with a nonzero mask changes the byte
    // whatever its value was.
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    // The expected problem follows from where the damage lies. The flipped salt, wrapped key, key
    // check and sizes in the header are reported as a wrong passphrase even though the right one
    // is given. A flipped byte behind the header, or one added at the end, counts as changed, and
    // a shortened file as cut.
    const QList<Case> cases = {
        {"wrong passphrase", good, "a passphrase of the clinic!", UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"empty passphrase", good, "", UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"byte in the first chunk", flipped(backup::kSealedHeaderSize + kStreamHeader + 3), kPassphrase,
         UnsealProblem::Changed, "تغيير"},
        {"byte in the stream header", flipped(backup::kSealedHeaderSize + 3), kPassphrase, UnsealProblem::Changed,
         "تغيير"},
        {"byte in the last chunk", flipped(good.size() - 5), kPassphrase, UnsealProblem::Changed, "تغيير"},
        {"byte in the salt", flipped(40), kPassphrase, UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"byte in the wrapped key", flipped(60), kPassphrase, UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"byte in the key check", flipped(90), kPassphrase, UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"length in the header", flipped(33), kPassphrase, UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"segment size in the header", flipped(29), kPassphrase, UnsealProblem::WrongPassphrase, "رمز عبور"},
        {"a byte added", good + "x", kPassphrase, UnsealProblem::Changed, "تغيير"},
        {"final tag cut off", good.left(good.size() - 17), kPassphrase, UnsealProblem::Cut, "ناقص"},
        {"cut in the middle", good.left(good.size() / 2), kPassphrase, UnsealProblem::Cut, "ناقص"},
        {"only the header", good.left(backup::kSealedHeaderSize), kPassphrase, UnsealProblem::Cut, "ناقص"},
        {"header cut", good.left(50), kPassphrase, UnsealProblem::Cut, "ناقص"},
        {"newer version",
         [&] {
             // Byte 8 of the header carries the format version. An unknown value must be reported
             // as such and not as a wrong passphrase, although other damaged header bytes are.
             QByteArray b = good;
             b[8] = 3;
             return b;
         }(),
         kPassphrase, UnsealProblem::UnsupportedVersion, "نسخه جديدتر"},
        {"first version",
         [&] {
             QByteArray b = good;
             b[8] = 1;
             return b;
         }(),
         kPassphrase, UnsealProblem::UnsupportedVersion, "نسخه جديدتر"},
    };
    const QString file = f.folder.file("Back/faulty.mdbB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.bytes);
        // Each case runs twice: directly through unsealFile, which exposes the exact problem, and
        // then through the restore, which turns it into an outcome and a message for the user.
        const backup::UnsealResult opened = backup::unsealFile(file, f.folder.file("opened"), c.passphrase);
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_FALSE(QFile::exists(f.folder.file("opened")));
        const backup::RestoreResult result = f.restore(file, c.passphrase);
        EXPECT_EQ(result.outcome, backup::RestoreOutcome::NotUnsealed);
        EXPECT_TRUE(result.detail.contains(QString::fromUtf8(c.phrase))) << result.detail.toStdString();
        // The message has to name the file that was picked, so the user knows which backup was
        // refused.
        EXPECT_TRUE(result.detail.contains(QStringLiteral("faulty.mdbB"))) << result.detail.toStdString();
        // All cases share one fixture, so the check runs after each of them; a change made by one
        // case would otherwise be blamed on a later one.
        f.expectUntouched();
    }
}

// A sealed file that opens but holds no VELOR database is refused by the same checks as a plain one.
TEST(SealedBackup, WhatItHoldsIsVettedLikeAPlainBackup)
{
    SealedFixture f;
    writeFile(f.folder.file("notes.txt"), "not a database at all");
    QString error;
    // sealFile takes any file, whereas backupMainDatabase starts from the program's database. That
    // is how a correctly sealed file with the wrong content is made here.
    ASSERT_TRUE(
        backup::sealFile(f.folder.file("notes.txt"), f.folder.file("notes.mdbB"), kPassphrase, &error, {}, kQuick));
    const backup::RestoreResult result = f.restore(f.folder.file("notes.mdbB"), kPassphrase);
    // Not NotUnsealed: the passphrase fits and the file opens, and only the check of the content
    // turns it down.
    EXPECT_EQ(result.outcome, backup::RestoreOutcome::NotMainDatabase);
    // The content is checked on an opened copy, but the message must speak of the file the user
    // picked.
    EXPECT_TRUE(result.detail.contains(QStringLiteral("notes.mdbB"))) << result.detail.toStdString();
    EXPECT_FALSE(result.detail.contains(QStringLiteral("unsealed"))) << result.detail.toStdString();
    f.expectUntouched();
}

// Chunk edges: empty, one byte, exactly one chunk, one more, several reads' worth.
TEST(SealedBackup, RoundTripsEveryLengthAroundTheChunks)
{
    ProgramFolder folder;
    const qint64 chunk = backup::kSealedChunkSize;
    // The last two lengths make 16 full chunks and 16 full chunks plus a 17-byte one. The file
    // names stay the same, so from the second length on both calls also have to replace an
    // existing, sometimes longer, file.
    for (const qint64 length : {qint64(0), qint64(1), chunk - 1, chunk, chunk + 1, 16 * chunk, 16 * chunk + 17}) {
        SCOPED_TRACE(length);
        const QByteArray data = randomBytes(length);
        writeFile(folder.file("plain"), data);
        QString error;
        ASSERT_TRUE(backup::sealFile(folder.file("plain"), folder.file("sealed"), kPassphrase, &error, {}, kQuick));
        const QByteArray sealed = bytesOf(folder.file("sealed"));
        // kQuick sets only the key derivation, so chunk and segment sizes are the defaults here.
        EXPECT_EQ(sealed.size(), sealedSize(length, chunk, chunk * backup::kSealedChunksPerSegment));
        const backup::UnsealResult opened =
            backup::unsealFile(folder.file("sealed"), folder.file("opened"), kPassphrase);
        ASSERT_TRUE(opened.ok()) << int(opened.problem);
        EXPECT_EQ(bytesOf(folder.file("opened")), data);
        // An exact comparison: the opened file is plain data, and a single permission bit for the
        // group or others fails the test.
        EXPECT_EQ(QFile::permissions(folder.file("opened")),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
}

// Whole chunks moved, dropped or repeated do not pass for the file that was sealed.
TEST(SealedBackup, ChunksCannotBeReorderedOrDropped)
{
    ProgramFolder folder;
    const qint64 chunk = backup::kSealedChunkSize;
    // Three chunks of identical plain text. Putting the first in place of the second would yield
    // the very same plain bytes, so only a check of each chunk's place can notice it.
    writeFile(folder.file("plain"), QByteArray(3 * chunk, 'a'));
    QString error;
    ASSERT_TRUE(backup::sealFile(folder.file("plain"), folder.file("sealed"), kPassphrase, &error, {}, kQuick));
    const QByteArray sealed = bytesOf(folder.file("sealed"));
    const qint64 size = chunk + kTag;
    // Covers the file header and the stream header of the first segment. The slicing below counts
    // on all three chunks lying in that one segment, with no further stream header between them.
    const QByteArray header = sealed.left(backup::kSealedHeaderSize + kStreamHeader);
    const QByteArray c1 = sealed.mid(header.size(), size), c2 = sealed.mid(header.size() + size, size),
                     c3 = sealed.mid(header.size() + 2 * size);
    // One swap, one repeat over the second chunk and one repeat over the third, which drops the
    // last. All keep the original length, so the size alone cannot give them away and the answer
    // has to be Changed, not Cut.
    for (const QByteArray& bytes : {header + c2 + c1 + c3, header + c1 + c1 + c3, header + c1 + c2 + c2}) {
        writeFile(folder.file("moved"), bytes);
        EXPECT_EQ(backup::unsealFile(folder.file("moved"), folder.file("opened"), kPassphrase).problem,
                  UnsealProblem::Changed);
    }
}

// Segment edges, sealed and opened by several workers: every length comes back byte for byte, and the
// hooks run on the calling thread only (they process the window's events) and hear every byte.
TEST(SealedBackup, RoundTripsEveryLengthAroundTheSegments)
{
    ProgramFolder folder;
    const qint64 seg = kSmallSegment;
    // The longest length, 40 * 8192 + 4097, needs 41 segments, the last with a full chunk and a
    // chunk of one byte. That makes 82 chunks and a sealed size of the header + 41 * 24 + 331777 +
    // 82 * 17 = the header + 334155.
    for (const qint64 length : {qint64(0), qint64(1), qint64(4095), qint64(4096), seg - 1, seg, seg + 1, seg + 4096,
                                3 * seg, 3 * seg + 1, 40 * seg - 1, 40 * seg + 4097}) {
        SCOPED_TRACE(length);
        const QByteArray data = randomBytes(length);
        writeFile(folder.file("plain"), data);
        std::set<std::thread::id> threads;
        qint64 heard = 0;
        // Both hooks record the thread they run on, and the second also adds up the sizes it is
        // told. Neither the set nor the counter has a lock, which relies on the very rule being
        // tested.
        const backup::CopyHooks hooks{[&] { threads.insert(std::this_thread::get_id()); },
                                      [&](qint64 size) {
                                          threads.insert(std::this_thread::get_id());
                                          heard += size;
                                      }};
        QString error;
        ASSERT_TRUE(
            backup::sealFile(folder.file("plain"), folder.file("sealed"), kPassphrase, &error, hooks, kSmallSegments))
            << error.toStdString();
        // Progress is counted in plain bytes, without headers and tags, both here and when
        // opening. A progress bar can therefore use the plain length as its total.
        EXPECT_EQ(heard, length);
        EXPECT_EQ(bytesOf(folder.file("sealed")).size(), sealedSize(length, 4096, seg));
        heard = 0;
        const backup::UnsealResult opened =
            backup::unsealFile(folder.file("sealed"), folder.file("opened"), kPassphrase, hooks);
        ASSERT_TRUE(opened.ok()) << int(opened.problem) << opened.detail.toStdString();
        EXPECT_EQ(heard, length);
        EXPECT_EQ(bytesOf(folder.file("opened")), data);
        // The set gathers ids over sealing and opening together. Equality also requires that some
        // hook was called at all, even for the empty file.
        EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

// A sealed file is whole only as sealed: segments moved, dropped, repeated, cut off or taken from
// another sealing of the same file do not pass, and nothing of the attempt is left behind.
TEST(SealedBackup, SegmentsCannotBeMovedDroppedOrRepeated)
{
    ProgramFolder folder;
    // Three full segments and a short fourth of 100 bytes, so both inner segments and the final
    // one can be tampered with.
    const QByteArray data = randomBytes(3 * kSmallSegment + 100);
    writeFile(folder.file("plain"), data);
    QString error;
    ASSERT_TRUE(backup::sealFile(folder.file("plain"), folder.file("sealed"), kPassphrase, &error, {}, kSmallSegments));
    // Same source, same passphrase, second sealing. Its pieces are used below to show that a
    // segment belongs to one sealing and not just to a passphrase or a content.
    ASSERT_TRUE(backup::sealFile(folder.file("plain"), folder.file("again"), kPassphrase, &error, {}, kSmallSegments));
    const QByteArray sealed = bytesOf(folder.file("sealed"));
    const QByteArray again = bytesOf(folder.file("again"));
    // 24 + 8192 + 2 * 17 = 8250 bytes for a full sealed segment.
    const qint64 full = kStreamHeader + kSmallSegment + 2 * kTag;
    // Segment i starts at the header + i * 8250. The fourth is short, so it is taken with -1,
    // which means up to the end of the file.
    const auto segment = [full](const QByteArray& file, int i) {
        return file.mid(backup::kSealedHeaderSize + i * full, i < 3 ? full : -1);
    };
    const QByteArray h = sealed.left(backup::kSealedHeaderSize);
    const QByteArray s0 = segment(sealed, 0), s1 = segment(sealed, 1), s2 = segment(sealed, 2), s3 = segment(sealed, 3);
    // Proves that the slices cover the file without gap or overlap; otherwise the cases below
    // would fail for the wrong reason.
    ASSERT_EQ(h + s0 + s1 + s2 + s3, sealed);
    ASSERT_EQ(s3.size(), kStreamHeader + 100 + kTag);
    const auto flipped = [&](qsizetype at) {
        QByteArray b = sealed;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        UnsealProblem problem;
    };
    // Rearrangements that keep the full length, or exceed it, are Changed; anything that leaves
    // the file short is Cut, even when a segment from the middle is missing. The other sealing's
    // header accepts the passphrase, so the mismatch shows in the segments and is not called a
    // wrong passphrase.
    const QList<Case> cases = {
        {"two segments swapped", h + s0 + s2 + s1 + s3, UnsealProblem::Changed},
        {"a segment repeated over the next", h + s0 + s1 + s1 + s3, UnsealProblem::Changed},
        {"the first segment repeated", h + s0 + s0 + s2 + s3, UnsealProblem::Changed},
        {"a segment dropped", h + s0 + s2 + s3, UnsealProblem::Cut},
        {"cut after a whole segment", h + s0 + s1 + s2, UnsealProblem::Cut},
        {"cut after the first segment", h + s0, UnsealProblem::Cut},
        {"a segment of another sealing", h + s0 + segment(again, 1) + s2 + s3, UnsealProblem::Changed},
        {"the other sealing's header", again.left(backup::kSealedHeaderSize) + s0 + s1 + s2 + s3,
         UnsealProblem::Changed},
        {"a byte in a later segment", flipped(backup::kSealedHeaderSize + 2 * full + 5000), UnsealProblem::Changed},
        {"a later segment's stream header", flipped(backup::kSealedHeaderSize + 3 * full + 7), UnsealProblem::Changed},
        {"a segment added", sealed + s3, UnsealProblem::Changed},
        {"the wrapped key", flipped(70), UnsealProblem::WrongPassphrase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(folder.file("faulty"), c.bytes);
        const backup::UnsealResult opened =
            backup::unsealFile(folder.file("faulty"), folder.file("opened"), kPassphrase);
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_FALSE(QFile::exists(folder.file("opened")));
    }
    // Control: the untouched file still opens with the same call, so the refusals above come from
    // the edits alone.
    const backup::UnsealResult opened = backup::unsealFile(folder.file("sealed"), folder.file("opened"), kPassphrase);
    ASSERT_TRUE(opened.ok()) << int(opened.problem);
    EXPECT_EQ(bytesOf(folder.file("opened")), data);
}

// A source that ends early while its workers read it (another program truncated it): the sealing
// fails in Persian, naming the file, and leaves neither the destination nor a temporary file.
TEST(SealedBackup, ASourceCutWhileSealingLeavesNothing)
{
    ProgramFolder folder;
    // 8 MiB make 1024 small segments, leaving plenty still to be read when the hook shortens the
    // file.
    writeFile(folder.file("Back/plain"), randomBytes(8 << 20));
    const QString plain = folder.file("Back/plain");
    // Runs on the calling thread in the middle of the sealing. Later calls change nothing more,
    // since the file already has 4096 bytes.
    const backup::CopyHooks cutOnce{[&] { QFile::resize(plain, 4096); }, {}};
    QString error;
    EXPECT_FALSE(backup::sealFile(plain, folder.file("Back/sealed"), kPassphrase, &error, cutOnce, kSmallSegments));
    EXPECT_TRUE(error.contains(QStringLiteral("خواندن فايل"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(plain))) << error.toStdString();
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // source is the only file put into this folder, which lets the list be compared exactly.
    EXPECT_EQ(QDir(folder.file("Back")).entryList(QDir::Files | QDir::Hidden), QStringList({"plain"}));
}

// Several lock objects on the same folder stand for several backups. An attempt while another
// object holds the lock must fail, and the lock must be free again as soon as the holder unlocks,
// whichever object held it.
TEST(BackupLock, OneBackupAtATimeUntilTheHolderLetsGo)
{
    ProgramFolder folder;
    backup::BackupLock first(folder.path());
    backup::BackupLock second(folder.path());
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
    {
        // The scope destroys an object that never got the lock while the second still holds it.
        backup::BackupLock third(folder.path());
        EXPECT_FALSE(third.tryLock());
    }
    second.unlock();
    backup::BackupLock fourth(folder.path());
    EXPECT_TRUE(fourth.tryLock());
}

// The window seals when its box is ticked, asking twice, and a sealed file asks for its passphrase
// on restore; a mistyped second passphrase makes nothing.
TEST(BackupWindowSealing, SealsWithAPassphraseTypedTwiceAndRestoresWithIt)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, QStringLiteral("1"));
    }
    const QString target = f.folder.file("Back/sealed.mdbB");
    {
        backup::BackupWindow window(f.services());
        window.findChild<QLineEdit*>("Text1")->setText(QDir::toNativeSeparators(target));
        window.findChild<QCheckBox*>("chkSeal")->setChecked(true);
        // Cleared before each attempt so that no leftover answer is taken for a passphrase.
        f.dialogs.texts.clear();
        f.dialogs.texts.enqueue(QStringLiteral("passphrase one"));
        f.dialogs.texts.enqueue(QStringLiteral("passphrase two"));
        click(&window, "VisualButtonEx2");
        // Checked before the second attempt, which creates this same file.
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(f.messages.messages.last().text.contains(QStringLiteral("يکسان نيستند")));
        f.dialogs.texts.clear();
        f.dialogs.texts.enqueue(QStringLiteral("passphrase one"));
        f.dialogs.texts.enqueue(QStringLiteral("passphrase one"));
        click(&window, "VisualButtonEx2");
        EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("نسخه پشتيبان تهيه گرديد"));
    }
    EXPECT_TRUE(backup::isSealedBackup(target));
    {
        auto db = f.folder.open(DbFile::Main);
        // Added after the backup, so the list of codes tells a refused restore (1 and 2) from a
        // completed one (only 1).
        addExaminee(*db, QStringLiteral("2"));
    }
    backup::BackupWindow window(f.services());
    window.findChild<QLineEdit*>("Text2")->setText(QDir::toNativeSeparators(target));
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.dialogs.texts.clear();
    // Opening needs the passphrase once; typing it twice guards only the sealing, where a slip
    // would make a backup nobody can open.
    f.dialogs.texts.enqueue(QStringLiteral("passphrase two"));
    click(&window, "VisualButtonEx3");
    EXPECT_TRUE(f.messages.messages.last().text.contains(QStringLiteral("رمز عبور")))
        << f.messages.messages.last().text.toStdString();
    {
        auto db = f.folder.open(DbFile::Main);
        // The wrong passphrase left the database as it was, with the later examinee still in it.
        EXPECT_EQ(examineeCodes(*db), QStringList({"1", "2"}));
    }
    // The confirmation is queued anew for the second attempt, made in the same window after the
    // refusal.
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.dialogs.texts.clear();
    f.dialogs.texts.enqueue(QStringLiteral("passphrase one"));
    click(&window, "VisualButtonEx3");
    EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("بازيابي اطلاعات انجام شد"));
    auto db = f.folder.open(DbFile::Main);
    EXPECT_EQ(examineeCodes(*db), QStringList({"1"}));
}
