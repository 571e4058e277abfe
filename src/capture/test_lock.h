#pragma once

#include <QString>

namespace velor {
class Database;
}

namespace velor::capture {

// The locked test screen and the clinician's PIN that leaves it. The PIN is kept only as an
// Argon2id string (libsodium's crypto_pwhash_str: salt and limits inside), so neither the settings
// file nor a copy of it gives the PIN away; it is never written out or logged in the clear.

// The shortest PIN accepted.
inline constexpr int kShortestPin = 4;

// The PIN as it is hashed and checked: Persian or Arabic-Indic digits typed on a Persian keyboard
// count as the same ASCII digits, and blanks at either end are dropped.
QString normalizedPin(const QString& typed);

// Why a new PIN is refused (too short, the two typings differ), in Persian; empty when it is fine.
QString newPinProblem(const QString& pin, const QString& repeated);

// Sets the PIN: its Argon2id string into the settings. The lock choice stays as it was.
bool setClinicianPin(Database& settings, const QString& pin, QString* error = nullptr);
// Forgets the PIN and with it the lock, which cannot be chosen without one.
bool removeClinicianPin(Database& settings, QString* error = nullptr);
bool hasClinicianPin(Database& settings);
// True when the typed PIN is the one set; false when it is not or no PIN is set.
bool checkClinicianPin(Database& settings, const QString& typed);

// Whether the on-screen test locks the screen: chosen, and a PIN set to leave it with.
bool testLocks(Database& settings);
// Chooses the lock; refused (false, with the Persian reason) while no PIN is set.
bool chooseTestLock(Database& settings, bool lock, QString* error = nullptr);

// The Persian reason the lock cannot be chosen while no PIN is set.
QString pinNeededText();

// The wait before the next try after `wrongTries` wrong PINs in a row: none for the first slips,
// then doubling up to half a minute, so guessing a PIN at the locked screen takes days.
int waitAfterWrongPinMs(int wrongTries);

} // namespace velor::capture
