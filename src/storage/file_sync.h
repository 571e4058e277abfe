#pragma once

#include <QString>

namespace velor {

// What reaches the disk before the program goes on: a file's bytes, and a folder's entries (a
// rename lives in its folder; without the folder's sync a crash can bring the old name back).
// The Linux implementation is file_sync_linux.cpp; another platform replaces that file only.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

} // namespace velor
