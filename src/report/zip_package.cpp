/*
 * Builds a zip archive into a growable memory source and hands its bytes back once. Adding an
 * entry only registers it; zip_close() in finish() compresses the entries and writes the archive
 * into the buffer, which is then reopened for reading. A failure in the constructor or in libzip
 * during add() stays in m_error, and finish() then returns no archive.
 */
#include "report/zip_package.h"

#include <zip.h>

namespace velor::report {

namespace {

QString describe(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

ZipPackage::ZipPackage()
{
    zip_error_t error;
    zip_error_init(&error);
    m_buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_buffer) {
        // The archive would free its source when closed; the bytes are read from it afterwards.
        zip_source_keep(m_buffer);
        m_archive = zip_open_from_source(m_buffer, ZIP_TRUNCATE, &error);
    }
    if (!m_archive)
        m_error = describe(&error);
    zip_error_fini(&error);
}

ZipPackage::~ZipPackage()
{
    // Still set when finish() was not called or stopped before closing; discarding drops the
    // pending entries without writing them.
    if (m_archive)
        zip_discard(m_archive);
    if (m_buffer)
        zip_source_free(m_buffer);
}

bool ZipPackage::add(const QString& name, const QByteArray& data, bool compress)
{
    if (!m_archive)
        return false;
    // A list never moves its elements, so the pointer given to libzip stays valid until the
    // archive is closed, even when the caller's array is gone by then.
    const QByteArray& kept = m_data.emplace_back(data);
    zip_source_t* source = zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source) {
        m_error = QString::fromUtf8(zip_strerror(m_archive));
        return false;
    }
    const zip_int64_t index =
        zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // libzip takes over the source only when the add succeeds.
        zip_source_free(source);
        m_error = QString::fromUtf8(zip_strerror(m_archive));
        return false;
    }
    zip_set_file_compression(m_archive, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    return true;
}

std::optional<QByteArray> ZipPackage::finish(QString* error)
{
    const auto fail = [&](const QString& what) -> std::optional<QByteArray> {
        if (error)
            *error = what;
        return std::nullopt;
    };
    if (!m_archive || !m_error.isEmpty())
        return fail(m_error);
    if (zip_close(m_archive) != 0) {
        const QString what = QString::fromUtf8(zip_strerror(m_archive));
        // A failed zip_close() leaves the archive open, so it is discarded here, after its message
        // has been copied.
        zip_discard(m_archive);
        m_archive = nullptr;
        return fail(what);
    }
    m_archive = nullptr;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(m_buffer, &stat) != 0 || zip_source_open(m_buffer) != 0)
        return fail(describe(zip_source_error(m_buffer)));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(m_buffer, bytes.data(), stat.size);
    zip_source_close(m_buffer);
    if (read != zip_int64_t(stat.size))
        return fail(describe(zip_source_error(m_buffer)));
    return bytes;
}

} // namespace velor::report
