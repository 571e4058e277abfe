#include "capture/answer_file.h"

#include "capture/capture_messages.h"
#include "capture/capture_settings.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace velor::capture {

namespace {

struct ItemTable {
    QString name;
    int first;
    int last;
};

const ItemTable kTables[] = {
    {QStringLiteral("Answer"), 1, answers::kLastAnswerTableItem},
    {QStringLiteral("B2"), answers::kLastAnswerTableItem + 1, answers::kItemCount},
};

AnswerFileLoad refused(const QString& reason)
{
    return {false, reason};
}

// SQLite's companions of a database file: a hot journal left beside a file would be played back
// into whatever file carries that name next.
const QStringList kCompanionSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool removeCompanions(const QString& databasePath)
{
    bool ok = true;
    for (const QString& suffix : kCompanionSuffixes) {
        const QString companion = databasePath + suffix;
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            ok = false;
    }
    return ok;
}

// Removes a temporary database's companions however the load ends.
struct CompanionCleanup {
    QString path;
    ~CompanionCleanup() { removeCompanions(path); }
};

bool copyInto(const QString& source, QFile& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            *error = target.errorString();
            return false;
        }
    }
    if (!target.flush() || ::fsync(target.handle()) != 0) {
        *error = target.errorString();
        return false;
    }
    return true;
}

// Why the open database is not an answer file, in Persian; empty when it is one.
QString answerFileProblem(Database& db)
{
    // A file from outside is data, not code: its views and triggers may not call functions with
    // side effects.
    db.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    {
        QSqlQuery check(db.handle());
        if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next() || check.value(0).toString() != u"ok")
            return QStringLiteral("فايل انتخاب شده آسيب ديده است.");
    }
    for (const ItemTable& table : kTables) {
        QSqlQuery kind(db.handle());
        kind.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
        kind.addBindValue(table.name);
        if (!kind.exec() || !kind.next() || kind.value(0).toString() != u"table")
            return QStringLiteral("جدول %1 در فايل انتخاب شده نيست.").arg(table.name);
        for (int item = table.first; item <= table.last; ++item) {
            if (db.column(table.name, answers::fieldOf(item)).isEmpty())
                return QStringLiteral("ستون %1 در جدول %2 فايل انتخاب شده نيست.").arg(item).arg(table.name);
        }
    }
    AnswerSet answers;
    QString error;
    if (!readFirstAnswerRows(db, &answers, &error))
        return QStringLiteral("پاسخ هاي فايل انتخاب شده خوانده نمي شود.");
    return QString();
}

} // namespace

Message AnswerFileLoad::message() const
{
    return ok ? messages::answerFileLoaded() : messages::answerFileRefused(reason);
}

bool readFirstAnswerRows(Database& file, AnswerSet* answers, QString* error)
{
    AnswerSet read;
    for (const ItemTable& table : kTables) {
        const QStringList fields = schema::itemColumns(table.first, table.last);
        QStringList quoted;
        for (const QString& field : fields)
            quoted << quoteIdentifier(field);
        QSqlQuery query(file.handle());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                            .arg(quoted.join(QStringLiteral(", ")), quoteIdentifier(table.name)))) {
            if (error)
                *error = table.name + QStringLiteral(": ") + query.lastError().text();
            return false;
        }
        if (!query.next())
            continue; // no row: unanswered
        for (int item = table.first; item <= table.last; ++item) {
            const QVariant value = query.value(item - table.first);
            read[size_t(item - 1)] = value.isNull() ? QString() : value.toString();
        }
    }
    *answers = read;
    return true;
}

bool readStagingAnswers(const QString& programFolder, AnswerSet* answers, QString* error)
{
    auto staging = Database::open(programPath(programFolder, schema::fileName(DbFile::Staging)), error);
    return staging && readFirstAnswerRows(*staging, answers, error);
}

AnswerFileLoad loadAnswerFile(const QString& programFolder, const QString& chosen)
{
    const QFileInfo source(chosen);
    if (chosen.isEmpty() || !source.isFile())
        return refused(QStringLiteral("فايل انتخاب شده پيدا نشد."));
    if (source.size() > settings::kMaxAnswerFileBytes)
        return refused(QStringLiteral("فايل انتخاب شده براي فايل پاسخ آزمودني بيش از اندازه بزرگ است."));

    const QString stagingPath = programPath(programFolder, schema::fileName(DbFile::Staging));
    // The copy sits in the program folder, so the rename below stays on one file system.
    QTemporaryFile copy(programPath(programFolder, QStringLiteral(".Logo.skn-XXXXXX")));
    if (!copy.open())
        return refused(QStringLiteral("در پوشه برنامه نمي توان نوشت: ") + copy.errorString());
    CompanionCleanup cleanup{copy.fileName()};
    QString error;
    if (!copyInto(chosen, copy, &error))
        return refused(QStringLiteral("فايل انتخاب شده كپي نشد: ") + error);
    copy.close();

    {
        auto candidate = Database::open(copy.fileName(), &error);
        if (!candidate)
            return refused(QStringLiteral("فايل انتخاب شده فايل پاسخ آزمودني نيست."));
        const QString problem = answerFileProblem(*candidate);
        if (!problem.isEmpty())
            return refused(problem);
    } // closed: nothing may hold the file while it is renamed

    if (!removeCompanions(copy.fileName()) || !removeCompanions(stagingPath))
        return refused(QStringLiteral("فايل هاي موقت كنار %1 پاك نمي شود.").arg(schema::fileName(DbFile::Staging)));
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(stagingPath).constData()) != 0)
        return refused(QStringLiteral("فايل %1 جايگزين نشد.").arg(schema::fileName(DbFile::Staging)));
    copy.setAutoRemove(false);
    return {true, QString()};
}

} // namespace velor::capture
