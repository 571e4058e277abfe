/*
 * Makes one dated copy of the main database when it is due, then thins out the older copies. A run
 * reads the settings, rules out the cases where nothing is to be done, takes the backup lock and
 * compares the main file with the mark kept from the last copy before it copies and rotates. The
 * state file carries the day, the mark and the copy's name from run to run; it is written after a
 * success or an unchanged file, so a failed run leaves it as it was. The time in a copy's name,
 * not the file's own date, decides the rotation.
 */
#include "backup/automatic_backup.h"

#include "backup/backup.h"
#include "backup/backup_lock.h"
#include "backup/online_copy.h"
#include "backup/sealed_backup.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QtEndian>
#include <algorithm>

namespace velor::backup {

namespace {

const QString kSettingsFile = QStringLiteral("automatic-backup.ini");
// What the last automatic backup saw; the program's own bookkeeping, not a setting.
const QString kStateFile = QStringLiteral("automatic-backup-state.ini");

// Anchored at both ends, so a temporary file never passes for a finished copy. It checks digits
// only; a name with month 13 matches here and is turned away when its time is parsed.
const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^VELOR-auto-(\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.mdbB$"));
    return pattern;
}

// What a killed copy leaves under our own names: the temporary copy and a sealed file not yet renamed.
const QRegularExpression& leftoverPattern()
{
    // The first form is the hidden partial copy or its journal; the second is a finished name
    // followed by a dot and six letters or digits. A finished copy matches neither, so the sweep
    // cannot take one.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\.VELOR-auto-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mdbB\\.partial(-journal)?|"
                       "VELOR-auto-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mdbB\\.[A-Za-z0-9]{6})$"));
    return pattern;
}

// Changes when the main file does: SQLite's change counter in the file's header (bumped by every
// write transaction), the length and the time of the last change.
QString changeMark(const QString& path)
{
    // An unreadable file gives an empty mark, which the caller never takes as unchanged.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The counter is the big-endian number in bytes 24 to 27, hence the 28 bytes read. For a
    // shorter file it is 0, and only length and time tell changes apart.
    const QByteArray header = file.read(28);
    const quint32 counter = header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0;
    const QFileInfo info(path);
    return QStringLiteral("%1:%2:%3").arg(counter).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// An empty result always comes with a text in error, which must not be null. Only the first 4096
// bytes are looked at, and a carriage return before the line end is cut too.
QByteArray firstLine(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("فايل رمز عبور %1 خوانده نشد: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return {};
    }
    QByteArray all = file.read(4096);
    const qsizetype end = all.indexOf('\n');
    QByteArray line = all.left(end < 0 ? all.size() : end);
    wipePassphrase(all);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        *error = QStringLiteral("فايل رمز عبور %1 خالي است.").arg(QDir::toNativeSeparators(path));
    return line;
}

} // namespace

QString AutomaticBackupSettings::settingsPath(const QString& programFolder)
{
    return programPath(programFolder, kSettingsFile);
}

AutomaticBackupSettings AutomaticBackupSettings::read(const QString& programFolder)
{
    const QSettings file(settingsPath(programFolder), QSettings::IniFormat);
    AutomaticBackupSettings s;
    s.enabled = file.value(QStringLiteral("enabled"), true).toBool();
    s.atExit = file.value(QStringLiteral("at-exit"), false).toBool();
    s.folder = file.value(QStringLiteral("folder")).toString();
    s.passphraseFile = file.value(QStringLiteral("passphrase-file")).toString();
    return s;
}

bool AutomaticBackupSettings::save(const QString& programFolder, QString* error) const
{
    QSettings file(settingsPath(programFolder), QSettings::IniFormat);
    file.setValue(QStringLiteral("enabled"), enabled);
    file.setValue(QStringLiteral("at-exit"), atExit);
    file.setValue(QStringLiteral("folder"), folder);
    file.setValue(QStringLiteral("passphrase-file"), passphraseFile);
    // Forces the write now, so that status can report a failure before the result is returned.
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("تنظيمات پشتيبان گيري خودکار در %1 ذخيره نشد.")
                     .arg(QDir::toNativeSeparators(settingsPath(programFolder)));
    return false;
}

QString AutomaticBackupSettings::backupFolder(const QString& programFolder) const
{
    return folder.trimmed().isEmpty() ? programPath(programFolder, schema::kBackupFolder)
                                      : QDir::fromNativeSeparators(folder.trimmed());
}

QString automaticBackupName(const QDateTime& made)
{
    return QStringLiteral("VELOR-auto-") + made.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".mdbB");
}

QDateTime automaticBackupTime(const QString& fileName)
{
    const QRegularExpressionMatch match = namePattern().match(fileName);
    if (!match.hasMatch())
        return QDateTime();
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

RotationPlan planRotation(const QStringList& fileNames)
{
    QList<QPair<QDateTime, QString>> copies;
    for (const QString& name : fileNames) {
        const QDateTime made = automaticBackupTime(name);
        if (made.isValid())
            copies.append({made, name});
    }
    // Newest first, so the first copy met for a day, week or month is its newest.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QSet<qint64> days, weeks, months;
    // Each period goes to the first copy met in it until the limit is reached. Of two copies from
    // 18:00 and 09:00 of one day, the later takes the day and the earlier can claim nothing, so it
    // is removed.
    const auto claim = [](QSet<qint64>& periods, qint64 period, qsizetype most) {
        if (periods.contains(period) || periods.size() >= most)
            return false;
        periods.insert(period);
        return true;
    };
    RotationPlan plan;
    for (const auto& [made, name] : copies) {
        const QDate date = made.date();
        int weekYear = 0;
        // ISO weeks can belong to the neighbouring year: 1 January 2027 is in week 53 of 2026 and
        // gets the key 202653, like the days just before it. The calendar year would split that
        // week in two.
        const int week = date.weekNumber(&weekYear);
        // All three claims are made before the choice, since one copy may fill a day, a week and a
        // month at once; stopping at the first would leave a period open for an older copy.
        const bool daily = claim(days, date.toJulianDay(), 7);
        const bool weekly = claim(weeks, qint64(weekYear) * 100 + week, 4);
        const bool monthly = claim(months, qint64(date.year()) * 100 + date.month(), 12);
        (daily || weekly || monthly ? plan.keep : plan.remove) << name;
    }
    return plan;
}

AutomaticResult runAutomaticBackup(const QString& programFolder, const QDateTime& now, AutomaticTrigger trigger)
{
    const AutomaticBackupSettings settings = AutomaticBackupSettings::read(programFolder);
    if (!settings.enabled || (trigger == AutomaticTrigger::Exit && !settings.atExit))
        return {AutomaticOutcome::Disabled, {}, {}, {}};
    if (const QString note = serverBackupNote(programFolder); !note.isEmpty())
        return {AutomaticOutcome::OnServer, {}, {}, note};
    QSettings state(programPath(programFolder, kStateFile), QSettings::IniFormat);
    const QString today = now.date().toString(Qt::ISODate);
    // Only a start is held to once a day; a backup at exit goes on even when today is already
    // marked.
    if (trigger == AutomaticTrigger::Start && state.value(QStringLiteral("last-day")).toString() == today)
        return {AutomaticOutcome::NotDue, {}, {}, {}};
    BackupLock lock(programFolder);
    if (!lock.tryLock())
        return {AutomaticOutcome::Busy, {}, {}, {}};

    const QString main = programPath(programFolder, schema::fileName(DbFile::Main));
    const QString folder = settings.backupFolder(programFolder);
    // Taken before the copy: a write that comes in while copying makes the stored mark outdated,
    // so the next due run copies again instead of reporting no change.
    const QString mark = changeMark(main);
    QDir dir(folder);
    const QStringList present = dir.exists() ? dir.entryList(QDir::Files | QDir::Hidden) : QStringList();
    // Unchanged only against the last copy, which must still be there whole (a finished copy's name).
    const QString lastCopy = state.value(QStringLiteral("last-copy")).toString();
    const bool haveLastCopy = automaticBackupTime(lastCopy).isValid() && present.contains(lastCopy);
    const auto done = [&](const QString& copy) {
        state.setValue(QStringLiteral("last-day"), today);
        state.setValue(QStringLiteral("last-change"), mark);
        state.setValue(QStringLiteral("last-copy"), copy);
        state.sync();
    };
    if (haveLastCopy && !mark.isEmpty() && state.value(QStringLiteral("last-change")).toString() == mark) {
        done(lastCopy);
        return {AutomaticOutcome::Unchanged, {}, {}, {}};
    }
    AutomaticResult result;
    if (!QDir().mkpath(folder)) {
        result.message = QStringLiteral("پوشه %1 ساخته نشد.").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    for (const QString& name : present) {
        if (leftoverPattern().match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
    // A passphrase file that is set but unreadable or empty stops the backup; going on would write
    // an unsealed copy.
    QByteArray passphrase;
    if (!settings.passphraseFile.isEmpty()) {
        passphrase = firstLine(settings.passphraseFile, &result.message);
        if (passphrase.isEmpty())
            return result;
    }
    result.file = dir.filePath(automaticBackupName(now));
    const bool made = backupLiveDatabase(main, result.file, &result.message, passphrase);
    wipePassphrase(passphrase);
    if (!made) {
        result.file.clear();
        return result;
    }
    // Recorded before the rotation, so an old copy that cannot be deleted does not undo the
    // success.
    done(automaticBackupName(now));
    result.outcome = AutomaticOutcome::Made;
    // The folder is listed again so that the new copy takes part in the claims.
    for (const QString& name : planRotation(dir.entryList(QDir::Files)).remove) {
        if (QFile::remove(dir.filePath(name)))
            result.removed << name;
    }
    return result;
}

QString automaticFailureText(const AutomaticResult& result)
{
    return QStringLiteral("پشتيبان گيري خودکار انجام نشد: %1\nدر اجراي بعدي برنامه دوباره امتحان مي شود.")
        .arg(result.message);
}

} // namespace velor::backup
