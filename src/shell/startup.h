#pragma once

#include "storage/database.h"
#include "storage/program_databases.h"
#include "storage/settings_store.h"

#include <QString>
#include <memory>
#include <optional>

namespace velor::shell {

// The program folder as the main window works on it: the databases it keeps open and what it shows
// from them.
struct StartupData : ProgramDatabases {
    ClinicDetails clinic;
    bool showLogo = false;
    QString skinNumber;
};

// The checks and repairs of the start-up, without the window. A missing or unreadable database file,
// a missing table or a missing skin list ends the start-up before anything is changed: nullopt, with
// a Persian description naming the file. Otherwise the databases are opened, the clinic details,
// show-logo flag and skin number read, and the main database repaired: the Taf column added and
// items 77 and 78 put back in their places (failures of these two repairs are left for a later start).
// With server.ini, a server that cannot be reached in its time limit, or was never set up, ends the
// start-up with a message naming it.
std::optional<StartupData> openProgramFolder(const QString& folder, QString* error);

} // namespace velor::shell
