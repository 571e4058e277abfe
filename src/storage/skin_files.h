#pragma once

#include <QString>

namespace velor {

// The skins of the program folder: skin/skin.txt names the current one, skin/N.skn holds its
// style sheet.

// The current skin: the first line of skin/skin.txt. Empty, with *ok false, when the file is missing.
QString readSkinNumber(const QString& folder, bool* ok = nullptr);
// Replaces skin/skin.txt with the number as its only line.
bool writeSkinNumber(const QString& folder, int number, QString* error = nullptr);
QString skinFilePath(const QString& folder, const QString& number);
// The style sheet of skin file `number`; *ok false when the file cannot be read.
QString readSkinSheet(const QString& folder, const QString& number, bool* ok = nullptr);

} // namespace velor
