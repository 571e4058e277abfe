#pragma once

// The compound file container of legacy Office files: sectors chained through a FAT (found through
// the DIFAT), a directory of streams, small streams in a mini stream. Only what reading one stream
// under the root needs; no offset, index, size or count of the file is trusted before it is checked
// against the bytes actually there.
#include "reader/little_endian.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>
#include <cstring>
#include <vector>

namespace velor::reader {

class CompoundFile {
    static constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
    static constexpr quint32 kEndOfChain = 0xFFFFFFFE;
    static constexpr quint32 kNoEntry = 0xFFFFFFFF;
    static constexpr qint64 kHeaderBytes = 512;
    static constexpr qint64 kDirectoryEntryBytes = 128;
    static constexpr int kMiniSectorShift = 6;
    static constexpr quint32 kMiniStreamCutoff = 4096;
    static constexpr int kHeaderFatEntries = 109;

public:
    explicit CompoundFile(const QByteArray& file) : m_file(file) {}

    // The header, the FAT (through the DIFAT) and the directory.
    bool open()
    {
        if (m_file.size() < kHeaderBytes)
            return fail(QStringLiteral("shorter than a compound file header"));
        const char* h = m_file.constData();
        if (std::memcmp(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return fail(QStringLiteral("not a compound file"));
        const quint16 major = u16(h + 26);
        m_sectorShift = u16(h + 30);
        if (u16(h + 28) != 0xFFFE || !((major == 3 && m_sectorShift == 9) || (major == 4 && m_sectorShift == 12)))
            return fail(
                QStringLiteral("unknown compound file version %1 with sector shift %2").arg(major).arg(m_sectorShift));
        if (u16(h + 32) != kMiniSectorShift || u32(h + 56) != kMiniStreamCutoff)
            return fail(QStringLiteral("unusual mini stream layout"));
        m_sectorBytes = qint64(1) << m_sectorShift;
        m_isVersion3 = major == 3;
        // The header takes the whole first sector; a last sector cut short still counts.
        m_sectorCount = (m_file.size() - m_sectorBytes + m_sectorBytes - 1) / m_sectorBytes;
        if (m_sectorCount <= 0)
            return fail(QStringLiteral("no sectors after the header"));

        const quint32 fatSectors = u32(h + 44);
        if (fatSectors == 0 || fatSectors > quint64(m_sectorCount))
            return fail(QStringLiteral("%1 FAT sectors in a file of %2 sectors").arg(fatSectors).arg(m_sectorCount));
        if (!readFat(fatSectors, u32(h + 68), u32(h + 72)))
            return false;
        m_firstMiniFatSector = u32(h + 60);
        if (!readChain(m_fat, u32(h + 48), -1, m_file, m_sectorBytes, m_sectorShift, &m_directory,
                       QStringLiteral("directory")))
            return false;
        m_entryCount = m_directory.size() / kDirectoryEntryBytes;
        if (m_entryCount == 0 || entryType(0) != 5)
            return fail(QStringLiteral("no root entry in the directory"));
        return true;
    }

    enum class Stream { Read, Missing, Failed };

    // A stream directly under the root storage, found by name without regard to case.
    Stream readRootStream(QStringView name, QByteArray* out)
    {
        const quint32 id = findInRoot(name);
        if (!m_error.isEmpty())
            return Stream::Failed;
        if (id == kNoEntry)
            return Stream::Missing;
        const char* e = entry(id);
        const quint32 start = u32(e + 116);
        // Version 3 files may leave garbage in the high half of the size.
        const quint64 size = m_isVersion3 ? u32(e + 120) : quint64(u32(e + 120)) | quint64(u32(e + 124)) << 32;
        if (size > quint64(m_file.size())) {
            fail(QStringLiteral("a stream of %1 bytes in a file of %2").arg(size).arg(m_file.size()));
            return Stream::Failed;
        }
        if (size < kMiniStreamCutoff) {
            if (!loadMiniStream())
                return Stream::Failed;
            return readChain(m_miniFat, start, qint64(size), m_miniStream, 0, kMiniSectorShift, out,
                             QStringLiteral("mini stream"))
                       ? Stream::Read
                       : Stream::Failed;
        }
        return readChain(m_fat, start, qint64(size), m_file, m_sectorBytes, m_sectorShift, out,
                         QStringLiteral("stream"))
                   ? Stream::Read
                   : Stream::Failed;
    }

    const QString& error() const { return m_error; }

private:
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    bool sectorPresent(quint32 sector) const { return sector <= kMaxRegularSector && qint64(sector) < m_sectorCount; }

    // The FAT sectors are listed in the header (the first 109) and then in a chain of DIFAT
    // sectors, each ending with the index of the next.
    bool readFat(quint32 fatSectors, quint32 difatSector, quint32 difatCount)
    {
        std::vector<quint32> locations;
        locations.reserve(fatSectors);
        for (int i = 0; i < kHeaderFatEntries && locations.size() < fatSectors; ++i)
            locations.push_back(u32(m_file.constData() + 76 + 4 * i));
        const qint64 perDifat = m_sectorBytes / 4 - 1;
        QSet<quint32> seen;
        for (quint32 n = 0; locations.size() < fatSectors; ++n) {
            if (n >= difatCount || !sectorPresent(difatSector) || fullSectorOffset(difatSector) < 0)
                return fail(QStringLiteral("the FAT sector list is cut short"));
            if (seen.contains(difatSector))
                return fail(QStringLiteral("the FAT sector list loops"));
            seen.insert(difatSector);
            const char* d = m_file.constData() + fullSectorOffset(difatSector);
            for (qint64 i = 0; i < perDifat && locations.size() < fatSectors; ++i)
                locations.push_back(u32(d + 4 * i));
            difatSector = u32(d + 4 * perDifat);
        }
        m_fat.reserve(size_t(fatSectors) * size_t(m_sectorBytes / 4));
        for (quint32 location : locations) {
            const qint64 offset = sectorPresent(location) ? fullSectorOffset(location) : -1;
            if (offset < 0)
                return fail(QStringLiteral("FAT sector %1 is outside the file").arg(location));
            const char* s = m_file.constData() + offset;
            for (qint64 i = 0; i < m_sectorBytes / 4; ++i)
                m_fat.push_back(u32(s + 4 * i));
        }
        return true;
    }

    // The offset of a sector that lies whole inside the file, or -1.
    qint64 fullSectorOffset(quint32 sector) const
    {
        const qint64 offset = (qint64(sector) + 1) << m_sectorShift;
        return offset + m_sectorBytes <= m_file.size() ? offset : -1;
    }

    // Follows a chain of `table` from `start` through units of 1 << shift bytes in `data` (the first
    // at `base`), collecting `bytes` bytes, or the whole chain when bytes is negative. Every index
    // must be in the table and in the data, and no unit may come twice.
    bool readChain(const std::vector<quint32>& table, quint32 start, qint64 bytes, const QByteArray& data, qint64 base,
                   int shift, QByteArray* out, const QString& what)
    {
        out->clear();
        const qint64 unit = qint64(1) << shift;
        if (bytes > data.size())
            return fail(QStringLiteral("%1 of %2 bytes in %3 bytes").arg(what).arg(bytes).arg(data.size()));
        if (bytes >= 0)
            out->reserve(bytes);
        std::vector<bool> visited(table.size(), false);
        quint32 sector = start;
        while (bytes < 0 || out->size() < bytes) {
            if (sector == kEndOfChain) {
                if (bytes < 0)
                    return true;
                return fail(QStringLiteral("%1 ends after %2 of %3 bytes").arg(what).arg(out->size()).arg(bytes));
            }
            if (sector > kMaxRegularSector || sector >= table.size())
                return fail(QStringLiteral("%1: sector index %2 is out of range").arg(what).arg(sector));
            if (visited[sector])
                return fail(QStringLiteral("%1: the sector chain loops").arg(what));
            visited[sector] = true;
            const qint64 offset = base + (qint64(sector) << shift);
            const qint64 take = bytes < 0 ? unit : std::min(unit, bytes - out->size());
            if (offset + take > data.size())
                return fail(QStringLiteral("%1: sector %2 lies beyond the end").arg(what).arg(sector));
            out->append(data.constData() + offset, take);
            sector = table[sector];
        }
        return true;
    }

    // The mini FAT and the mini stream (the root entry's stream), read on first need.
    bool loadMiniStream()
    {
        if (m_miniLoaded)
            return true;
        QByteArray miniFat;
        if (m_firstMiniFatSector != kEndOfChain && !readChain(m_fat, m_firstMiniFatSector, -1, m_file, m_sectorBytes,
                                                              m_sectorShift, &miniFat, QStringLiteral("mini FAT")))
            return false;
        m_miniFat.reserve(size_t(miniFat.size() / 4));
        for (qint64 i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(u32(miniFat.constData() + i));
        const char* root = entry(0);
        const quint64 size = m_isVersion3 ? u32(root + 120) : quint64(u32(root + 120)) | quint64(u32(root + 124)) << 32;
        if (size > quint64(m_file.size()))
            return fail(QStringLiteral("a mini stream of %1 bytes in a file of %2").arg(size).arg(m_file.size()));
        if (!readChain(m_fat, u32(root + 116), qint64(size), m_file, m_sectorBytes, m_sectorShift, &m_miniStream,
                       QStringLiteral("mini stream container")))
            return false;
        m_miniLoaded = true;
        return true;
    }

    const char* entry(quint32 id) const { return m_directory.constData() + qint64(id) * kDirectoryEntryBytes; }
    int entryType(quint32 id) const { return uchar(entry(id)[66]); }

    QString entryName(quint32 id) const
    {
        const char* e = entry(id);
        const quint16 length = u16(e + 64); // bytes, with the terminating null
        if (length < 2 || length > 64 || length % 2 != 0)
            return QString();
        QString name;
        for (int i = 0; i + 2 < length; i += 2)
            name += QChar(u16(e + i));
        return name;
    }

    // The root's children form a tree through their left and right siblings.
    quint32 findInRoot(QStringView name)
    {
        std::vector<bool> visited(size_t(m_entryCount), false);
        std::vector<quint32> pending{u32(entry(0) + 76)};
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == kNoEntry)
                continue;
            if (qint64(id) >= m_entryCount) {
                fail(QStringLiteral("directory entry %1 is out of range").arg(id));
                return kNoEntry;
            }
            if (visited[id]) {
                fail(QStringLiteral("the directory tree loops"));
                return kNoEntry;
            }
            visited[id] = true;
            if (entryType(id) == 2 && entryName(id).compare(name, Qt::CaseInsensitive) == 0)
                return id;
            pending.push_back(u32(entry(id) + 68));
            pending.push_back(u32(entry(id) + 72));
        }
        return kNoEntry;
    }

    const QByteArray& m_file;
    int m_sectorShift = 9;
    qint64 m_sectorBytes = 512;
    qint64 m_sectorCount = 0;
    bool m_isVersion3 = true;
    std::vector<quint32> m_fat;
    quint32 m_firstMiniFatSector = kEndOfChain;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    bool m_miniLoaded = false;
    QByteArray m_directory;
    qint64 m_entryCount = 0;
    QString m_error;
};

} // namespace velor::reader
