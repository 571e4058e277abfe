#pragma once

#include <QString>

namespace velor {

// What reaches the disk before the program goes on: a file's bytes, and a folder's entries (a
// rename lives in its folder; without the folder's sync a crash can bring the old name back).
// The Linux implementation is file_sync_linux.cpp; another platform replaces that file only.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

// Asks the system to start writing a range of an open file to disk now, without waiting: a long
// write that is slow to produce (sealing) then finds most of its bytes on disk when it is synced.
// Only a hint; the sync still reports what failed.
void startWritingBack(int descriptor, qint64 offset, qint64 length);

// Whether the file system that holds path (a file, or the folder a new file goes to) has no room
// left for another block: what a failed write means when the system gave no reason of its own (a
// short write leaves errno unset, and Qt then says "Unknown error").
bool diskIsFull(const QString& path);

} // namespace velor
