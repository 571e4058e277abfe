#pragma once

#include <QFile>
#include <QString>

namespace velor {

// Files from outside are read only when they are regular files: a FIFO waits for a writer as soon
// as it is opened, a device or a socket never ends, and a folder holds no data. A symbolic link
// counts as what it points to. The Linux implementation is regular_file_linux.cpp.

// Why the file at path is not one to read, as a short Persian phrase ("لوله (FIFO) است", ...);
// empty for a regular file. Told from the file's metadata alone: nothing is opened.
QString notRegularFileReason(const QString& path);

// Opens file (named already) for reading, for a regular file only. The kind is checked before the
// open and again on the open descriptor, so a file swapped in between is refused too, and a FIFO
// never blocks the open. On refusal or failure, *reason holds a short Persian phrase.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* reason);

} // namespace velor
