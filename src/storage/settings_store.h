#pragma once

#include <QString>
#include <QStringList>

namespace velor {

class Database;

// The clinic's details: the one Theme row of the settings database. The main database's Theme row
// holds only the name and the address, which the score sheet and the report print.
struct ClinicDetails {
    QString name;      // Name: also the title of the main window
    QString address;   // Adress
    QString email;     // T1
    QString messenger; // T2
    QString photos;    // T3
    QString website;   // T4
    QString microblog; // T5
    QString phone;     // T6
    QString codeWord;  // T7: the word the labels use for the examinee code

    // T1..T6, in the order of the contact block.
    QStringList contacts() const { return {email, messenger, photos, website, microblog, phone}; }
};

// The first Theme row of either database; a missing row or column reads as empty.
ClinicDetails readClinicDetails(Database& db);
// Writes every field into the settings database's Theme row, adding the row when there is none.
bool saveClinicDetails(Database& settings, const ClinicDetails& details, QString* error = nullptr);

// The show-logo flag (Ch2 of the Test row in dasm.skn): whether the logo goes on the profile.
bool readShowLogo(Database& norms);
// Stores the flag, adding the Test row when there is none.
bool saveShowLogo(Database& norms, bool show, QString* error = nullptr);

// The locked test screen, in the settings database's Theme row: the clinician's PIN as an Argon2id
// string (PinHash; empty while no PIN is set, never the PIN itself) and whether the on-screen test
// locks the screen for the examinee (LockTest).
struct TestLockSettings {
    QString pinHash;
    bool lockTest = false;
};
// A settings file from before the lock reads as no PIN and no lock.
TestLockSettings readTestLock(Database& settings);
// Stores both fields, adding them to an older settings file first.
bool saveTestLock(Database& settings, const TestLockSettings& lock, QString* error = nullptr);

// The flag's stored text: a yes/no value kept as text ("1"/"0"; "true" and any non-zero number
// read as set).
bool flagIsSet(const QString& stored);
QString flagText(bool set);

} // namespace velor
