#pragma once

#include "storage/database.h"

#include <QString>
#include <memory>

namespace velor {

// The databases of a program folder that a window or a command works on, and the one answer to
// "where are the examinees": the clinic's server when the folder's server.ini names one, otherwise
// the folder's own main file. Item texts, norms, paragraphs and the workstation's settings stay in
// the folder's files either way.
struct ProgramDatabases {
    std::unique_ptr<Database> main;       // DBVELOR.mdb: item texts, clinic details, the examinees unless on a server
    std::unique_ptr<Database> settings;   // velordd.adz: clinic details and the code word
    std::unique_ptr<Database> norms;      // dasm.skn: norm tables and the show-logo flag
    std::unique_ptr<Database> paragraphs; // Them.skn: interpretation paragraphs
    std::unique_ptr<Database> server;     // the examinees, when server.ini names the clinic's server

    Database* examinees() const { return server ? server.get() : main.get(); }

    enum Part {
        Main = 0x1,
        Settings = 0x2,
        Norms = 0x4,
        Paragraphs = 0x8,
        // The server when server.ini names one; otherwise the main file, opened if not asked for.
        Examinees = 0x10,
    };
    // Opens the parts asked for that are not open yet. False, with a Persian message naming the file
    // or the server, when one cannot be opened; what did open stays open.
    bool open(const QString& folder, int parts, QString* error);
};

// The examinees alone: the clinic's server when server.ini names one, otherwise the folder's main
// file. Fails with a Persian message naming the server or the file.
std::unique_ptr<Database> openExamineeDatabase(const QString& programFolder, QString* error);

// Only the server: nullptr with an empty error when the folder has no server.ini (the examinees are
// then in the main file); nullptr with a Persian message naming the server when it cannot be reached.
std::unique_ptr<Database> openExamineeServer(const QString& programFolder, QString* error);

// True when server.ini names a server (whether or not it can be reached).
bool examineesOnServer(const QString& programFolder);

} // namespace velor
