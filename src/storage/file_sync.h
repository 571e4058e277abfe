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

// Waits until the bytes written so far to an open file are on the disk (its data, not its metadata).
// Called now and then during a long write, it spreads the disk's flush over the write instead of
// leaving all of it to the final sync. Only a head start; the final sync still reports what failed.
void syncWrittenData(int descriptor);

// Reads or writes exactly `length` bytes at `offset` of an open file without moving its position, so
// that several threads can share one descriptor. False with the system's words in *error; a read that
// meets the end of the file first fails too.
bool readAt(int descriptor, qint64 offset, char* data, qint64 length, QString* error);
bool writeAt(int descriptor, qint64 offset, const char* data, qint64 length, QString* error);

// Whether the file system that holds path (a file, or the folder a new file goes to) has no room
// left for another block: what a failed write means when the system gave no reason of its own (a
// short write leaves errno unset, and Qt then says "Unknown error").
bool diskIsFull(const QString& path);

} // namespace velor
