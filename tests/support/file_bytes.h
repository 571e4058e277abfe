#pragma once

// A file's bytes read whole for comparing, and written whole as a fixture.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace velor::testing {

// "<missing>" for a file that cannot be read, so a comparison with it fails plainly.
inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace velor::testing
