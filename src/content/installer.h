#pragma once

#include <QString>
#include <QStringList>

namespace velor {

struct InventoryContent;
struct ProgramFolderChoice;

struct InstallReport {
    QStringList created; // program-folder paths made now
    QStringList kept;    // already there, left exactly as they were
    QStringList errors;
    bool ok() const { return errors.isEmpty(); }
};

// The Persian user's guide in the program folder, opened by the main window's help button.
QString userGuidePath(const QString& folder);

// Lays out a program folder: the five database files filled from the inventory content, the skin
// list and skin files, the user's guide, and the backup folder. Only what is missing is created; an existing file is
// never opened for writing, so examinees survive any number of installs. Each database is built
// under a temporary name and renamed into place, so an interrupted install leaves no half file.
InstallReport installMissing(const QString& folder, const InventoryContent& content);

// An installed program's clinic or per-user folder is laid out with the built-in content, as
// installMissing does, the first time the program uses it: when it has no main database yet. Any
// other folder, and a folder that has its main database, is left to the start-up checks (and the
// built-in content is not even read). False with a Persian message.
bool layOutOnFirstUse(const ProgramFolderChoice& folder, QString* error);

// Replaces the inventory content of an existing installation (item texts, norm tables and
// paragraphs) with the given content, leaving every examinee row alone.
InstallReport refreshContent(const QString& folder, const InventoryContent& content);

} // namespace velor
