/*
 * Builds the path of a skin's file, reads and replaces the short list that names the current skin,
 * and loads a style sheet as text. The text readSkinNumber returns is the number readSkinSheet
 * expects, and both return an empty string on failure.
 */
#include "storage/skin_files.h"

#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QFile>
#include <QSaveFile>

namespace velor {

QString skinFilePath(const QString& folder, const QString& number)
{
    return programPath(folder, schema::kSkinFolder + u'/' + number + QStringLiteral(".skn"));
}

QString readSkinNumber(const QString& folder, bool* ok)
{
    QFile file(programPath(folder, schema::kSkinList));
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return QString();
    // An existing but empty list gives an empty string with *ok true, since ok tells only whether
    // the file opened.
    return QString::fromUtf8(file.readLine()).trimmed();
}

bool writeSkinNumber(const QString& folder, int number, QString* error)
{
    // Written whole and put in place at once, so a failed write never leaves an empty list behind.
    QSaveFile file(programPath(folder, schema::kSkinList));
    const QByteArray line = QByteArray::number(number) + "\r\n";
    // The commit is reached only when every byte was accepted; otherwise the old list stays in
    // place.
    if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString readSkinSheet(const QString& folder, const QString& number, bool* ok)
{
    QFile file(skinFilePath(folder, number));
    // An empty number is refused before opening, as it would otherwise name the file ".skn".
    const bool opened = !number.isEmpty() && file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace velor
