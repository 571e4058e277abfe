/*
 * Unpacks a zip archive held in memory into a map from entry name to uncompressed bytes.
 */
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <zip.h>

namespace velor::testing {

// Every entry of a zip package, read back with libzip; empty when the bytes are not a zip archive.
inline QMap<QString, QByteArray> zipEntries(const QByteArray& archive)
{
    QMap<QString, QByteArray> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer owned by archive; libzip reads it in place and does not free it.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        // A successful open takes over the source; after a failed one it must be freed here.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        // An entry that cannot be opened or read in full is left out, so a missing key may mean
        // damaged data.
        if (file && zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size))
            entries.insert(QString::fromUtf8(stat.name), data);
        if (file)
            zip_fclose(file);
    }
    zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

} // namespace velor::testing
