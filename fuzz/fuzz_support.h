#pragma once

// Shared by the fuzz targets: a Qt core application (the SQL driver is a plugin) and a file that
// holds the current input, since every reader takes a path.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace velor::fuzz {

inline void startQt()
{
    static int argc = 1;
    static char name[] = "velor-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// The input as a file in memory-backed /dev/shm, one per process.
inline QString inputFile(const uint8_t* data, size_t size, const char* suffix)
{
    static const QString path = QStringLiteral("/dev/shm/velor-fuzz-%1%2").arg(::getpid()).arg(QLatin1String(suffix));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

} // namespace velor::fuzz
