#pragma once

#include <QByteArray>
#include <QString>
#include <list>
#include <optional>

using zip_t = struct zip;
using zip_source_t = struct zip_source;

namespace velor::report {

// A zip archive built in memory with libzip, for the document formats that are zip packages.
class ZipPackage {
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Adds an entry; `compress` false stores it as it is (pictures are compressed already).
    bool add(const QString& name, const QByteArray& data, bool compress = true);
    // The whole archive, or nullopt with a description of what failed. The package is spent afterwards.
    std::optional<QByteArray> finish(QString* error = nullptr);

private:
    zip_source_t* m_buffer = nullptr;
    zip_t* m_archive = nullptr;
    std::list<QByteArray> m_data; // libzip reads the entries only when the archive is closed
    QString m_error;
};

} // namespace velor::report
