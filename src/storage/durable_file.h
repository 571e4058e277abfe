#pragma once

#include "storage/file_sync.h"

#include <QString>
#include <functional>

class QIODevice;

namespace velor {

// Renames a complete file over a user's file so that a crash at any moment leaves either the old
// file or the whole new one: the new file is synced before the rename and its folder after it.
// On failure, *error says why (the system's words) and `from` is left in place.
bool replaceFile(const QString& from, const QString& to, QString* error);

// Writes a file whole or not at all: `write` fills a new file beside `path`, which replaces `path`
// only once it is complete and synced, and the folder is synced after the rename. On failure,
// *error says why in Persian, naming the file, and an old file of that name is left as it was.
bool writeWhole(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& write, QString* error);

// Why writing the file at path failed, in Persian, naming the file: that the disk is full when it
// is, whatever the device said ("Unknown error" after a short write), otherwise the device's reason.
QString writeFailureText(const QString& path, const QString& deviceReason);

// Removes what killed copies of this program leave in its folder: the temporary copies of
// imported answer files (.Logo.skn-XXXXXX) and a half-made restore (DBVELOR.mdb.restoring, and
// DBVELOR.mdb.restoring.unsealed, an opened sealed backup), with their journals. Run at start-up,
// once this copy holds the folder's single-instance lock.
void removeLeftovers(const QString& programFolder);

// The temporary names used for the two copies above.
QString answerFileCopyTemplate(const QString& programFolder);
QString restoreStagingPath(const QString& programFolder);

} // namespace velor
