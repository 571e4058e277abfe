#pragma once

#include <QString>
#include <QStringList>

namespace velor::shell {

// The contact block printed under the clinic name: every non-empty value of T1..T6, in that order,
// each followed by CR LF.
QString contactBlock(const QStringList& values);

// A number box kept inside low..high: an empty box counts as low, a number outside the range is
// replaced by the nearer bound. `text` is what the box must show afterwards (unchanged when the
// number was already in range), `number` the value it stands for.
struct ClampedNumber {
    QString text;
    int number = 0;
    bool changed = false;
};
ClampedNumber clampNumberText(const QString& text, int low, int high);

// The current skin: the first line of skin/skin.txt. Empty, with *ok false, when the file is missing.
QString readSkinNumber(const QString& folder, bool* ok = nullptr);
// Replaces skin/skin.txt with the number as its only line.
bool writeSkinNumber(const QString& folder, int number, QString* error = nullptr);
QString skinFilePath(const QString& folder, const QString& number);
// The style sheet of skin file `number`; *ok false when the file cannot be read.
QString readSkinSheet(const QString& folder, const QString& number, bool* ok = nullptr);

} // namespace velor::shell
