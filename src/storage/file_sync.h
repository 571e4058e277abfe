#pragma once

#include <QString>

namespace velor {

// What reaches the disk before the program goes on: a file's bytes, and a folder's entries (a
// rename lives in its folder; without the folder's sync a crash can bring the old name back).
// The Linux implementation is file_sync_linux.cpp; another platform replaces that file only.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

// Whether the file system that holds path (a file, or the folder a new file goes to) has no room
// left for another block: what a failed write means when the system gave no reason of its own (a
// short write leaves errno unset, and Qt then says "Unknown error").
bool diskIsFull(const QString& path);

} // namespace velor
