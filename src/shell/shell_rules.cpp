#include "shell/shell_rules.h"

#include "common/decimal.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QFile>
#include <QSaveFile>

namespace velor::shell {

QString contactBlock(const QStringList& values)
{
    QString block;
    for (const QString& value : values) {
        if (!value.isEmpty())
            block += value + QStringLiteral("\r\n");
    }
    return block;
}

ClampedNumber clampNumberText(const QString& text, int low, int high)
{
    if (text.isEmpty())
        return {QString::number(low), low, true};
    const Decimal value = leadingNumber(text);
    if (value < Decimal::fromInt(low))
        return {QString::number(low), low, true};
    if (value > Decimal::fromInt(high))
        return {QString::number(high), high, true};
    return {text, int(value.wholePart()), false};
}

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
    return QString::fromUtf8(file.readLine()).trimmed();
}

bool writeSkinNumber(const QString& folder, int number, QString* error)
{
    // Written whole and put in place at once, so a failed write never leaves an empty list behind.
    QSaveFile file(programPath(folder, schema::kSkinList));
    const QByteArray line = QByteArray::number(number) + "\r\n";
    if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString readSkinSheet(const QString& folder, const QString& number, bool* ok)
{
    QFile file(skinFilePath(folder, number));
    const bool opened = !number.isEmpty() && file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace velor::shell
