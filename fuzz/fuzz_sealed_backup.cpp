// The reader of sealed backups on arbitrary bytes: the header, the key check and the segments.
// The passphrase is fixed; a header with the cheapest key derivation (1 pass, 8 KiB) gets its keys
// derived, so inputs mutated from the seeds reach the segments (small ones: 4 KiB chunks, two to a
// segment, so that a seed crosses several). Seeds come from this binary itself:
// with VELOR_FUZZ_WRITE_SEEDS=DIR it writes sealed files into DIR and exits.
#include "backup/sealed_backup.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QDir>
#include <cstdlib>
#include <cstring>

namespace {

const QByteArray kPassphrase = "fuzzing passphrase";
const velor::backup::SealingLimits kCheapest{1, 8192, 4096, 2};

void writeSeeds(const QString& dir)
{
    QDir().mkpath(dir);
    const QString plain = dir + QStringLiteral("/.plain");
    int n = 0;
    for (const qint64 size : {qint64(0), qint64(10), qint64(4096 * 5 + 100)}) {
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::exit(1);
        file.write(QByteArray(size, 'v'));
        file.close();
        QString error;
        if (!velor::backup::sealFile(plain, dir + QStringLiteral("/sealed-%1.mdbB").arg(++n), kPassphrase, &error, {},
                                     kCheapest))
            std::exit(1);
    }
    QFile::remove(plain);
    std::exit(0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velor::fuzz::startQt();
    if (const char* seeds = std::getenv("VELOR_FUZZ_WRITE_SEEDS"))
        writeSeeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velor::backup;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    UnsealProblem problem = UnsealProblem::None;
    const std::optional<SealedHeader> header = readSealedHeader(in, &problem);
    if (!header || header->passes != kCheapest.passes || header->memoryBytes != kCheapest.memoryBytes)
        return 0;
    SealingKeys keys;
    if (!deriveSealingKeys(kPassphrase, *header, &keys) || !keysFitHeader(*header, keys))
        return 0;
    // Only the reading is under test; what it writes must stay inside the plain length it promised.
    const qint64 plainLength = qint64(header->plainLength);
    unsealSegments(
        [data, size](qint64 at, char* to, qint64 length, QString*) {
            if (at < 0 || length < 0 || quint64(at) + quint64(length) > size)
                return false;
            std::memcpy(to, data + at, size_t(length));
            return true;
        },
        qint64(size), *header, keys,
        [plainLength](qint64 at, const char*, qint64 length, QString*) {
            if (at < 0 || length < 0 || at + length > plainLength)
                std::abort();
            return true;
        });
    return 0;
}
