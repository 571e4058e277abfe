#pragma once

#include <QByteArray>
#include <QString>

namespace velor::backup {

// Backs up a database file that other connections or processes may be writing at the same time (a
// scheduled velor-cli backup, the automatic backup while the program runs): SQLite's online backup
// copies it page by page and starts again when a writer changes it in between, so the copy is one
// consistent state of the file without holding the user up. The copy is made under a temporary
// name beside the destination, synced, checked to be a VELOR main database (schema and quick check),
// and only then renamed over destination; sealed with the passphrase when one is given. On failure,
// *error holds a Persian description and destination is left as it was.
bool backupLiveDatabase(const QString& source, const QString& destination, QString* error,
                        const QByteArray& sealingPassphrase = {});

// The same first step alone: a consistent copy of source at destination (replaced), not checked.
bool snapshotDatabase(const QString& source, const QString& destination, QString* error);

} // namespace velor::backup
