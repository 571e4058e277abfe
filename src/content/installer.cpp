/*
 * Creates and updates a program folder on disk from an InventoryContent. For each absent database,
 * buildDatabase creates the tables and indexes, and fill then adds that file's starting rows.
 * Refreshing an existing installation uses the same row-filling helpers, but deletes the old rows
 * first. Results are gathered in an InstallReport, so one failed database or file does not stop
 * the others; only a folder that cannot be made ends an install early.
 */
#include "content/installer.h"

#include "common/scale_catalogue.h"
#include "content/inventory_content.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>

namespace velor {

namespace {

const QString kDefaultCodeWord = QStringLiteral("کد آزمودني");

// Item n is stored under ID n: items[0] gets ID 1. Stops at the first failed insert and relies on
// the caller's transaction to undo the rows already added.
bool fillItems(Database& db, const InventoryContent& content)
{
    for (int i = 0; i < content.items.size(); ++i) {
        if (!db.insertRow("QUS", {"ID", "MATN"}, {i + 1, content.items[i]}))
            return false;
    }
    return true;
}

// The list index becomes the raw score in Code, stored as text. Each row must hold as many values
// as norms.columns, or the inserted values no longer line up with the columns.
bool fillNorms(Database& db, const QString& table, const NormTable& norms)
{
    const QStringList columns = QStringList{"Code"} + norms.columns;
    for (int raw = 0; raw < norms.rows.size(); ++raw) {
        QVariantList values{QString::number(raw)};
        for (const QString& v : norms.rows[raw])
            values << v;
        if (!db.insertRow(table, columns, values))
            return false;
    }
    return true;
}

bool fillParagraphs(Database& db, const InventoryContent& content)
{
    for (const auto& [code, text] : content.paragraphs) {
        if (!db.insertRow("Taff", {"code", "Topp"}, {code, text}))
            return false;
    }
    return true;
}

// The code-type work tables: one row per scale of each family, in profile order.
bool fillSortTables(Database& db)
{
    // The numbers are catalogue positions, and together the four lists cover 3 to 26 without a
    // gap. The id restarts at 1 in each table, so position 14 is id 1 of Sort2.
    const QList<QPair<QString, QList<int>>> families = {
        {"Sort1", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"Sort2", {14, 15, 16}},
        {"Sort3", {17, 18, 19, 20, 21, 22, 23}},
        {"Sort4", {24, 25, 26}},
    };
    for (const auto& [table, positions] : families) {
        for (int i = 0; i < positions.size(); ++i) {
            if (!db.insertRow(table, {"id", "Name1", "Num"}, {i + 1, catalogue::at(positions[i]).code, 0}))
                return false;
        }
    }
    return true;
}

// Must run after the file's tables exist, inside the caller's transaction. A value outside the
// enum falls past the switch and counts as a failure.
bool fill(DbFile file, Database& db, const InventoryContent& content)
{
    switch (file) {
    case DbFile::Main:
        return fillItems(db, content) && db.insertRow("Theme", {"Name", "Adress"}, {QString(""), QString("")});
    case DbFile::Settings:
        return db.insertRow("Theme", {"Name", "Adress", "T1", "T2", "T3", "T4", "T5", "T6", "T7"},
                            {"", "", "", "", "", "", "", "", kDefaultCodeWord});
    case DbFile::Norms:
        return db.insertRow("Test", {"Ch2"}, {QString("1")}) && fillNorms(db, "BRMail", content.maleNorms) &&
               fillNorms(db, "BRFemail", content.femaleNorms) && fillSortTables(db);
    case DbFile::Library:
        return fillParagraphs(db, content);
    // This database starts with its tables only, so there is nothing to insert and nothing to
    // fail.
    case DbFile::Staging:
        return true;
    }
    return false;
}

// Here error must not be null, as the failure paths write to it directly.
bool buildDatabase(const QString& path, DbFile file, const InventoryContent& content, QString* error)
{
    const QString partial = path + QStringLiteral(".partial");
    // A partial file left by an interrupted run would otherwise be in the way of the new one.
    QFile::remove(partial);
    {
        std::unique_ptr<Database> db = Database::create(partial, error);
        if (!db)
            return false;
        bool ok = db->transaction();
        for (const TableSchema& table : schema::tablesOf(file)) {
            // Once ok is false no further statement runs, so lastError is read straight after the
            // step that failed.
            ok = ok && db->exec(schema::createTableSql(table));
            for (const QString& sql : schema::createIndexSql(table))
                ok = ok && db->exec(sql);
        }
        ok = ok && fill(file, *db, content) && db->commit();
        if (!ok) {
            *error = db->lastError();
            // The message is taken before this, as db is null afterwards. The database is closed
            // before its file is removed, because Windows does not delete an open file.
            db.reset();
            QFile::remove(partial);
            return false;
        }
    }
    // The inner block has closed the database by now, which Windows needs for the rename.
    // QFile::rename does not overwrite, so a file that has appeared at path meanwhile is kept and
    // reported as an error.
    if (!QFile::rename(partial, path)) {
        *error = QStringLiteral("cannot rename %1").arg(partial);
        QFile::remove(partial);
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file and puts it in place on commit. After a short write commit
// is skipped, and path is left as it was.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QString userGuidePath(const QString& folder)
{
    return programPath(folder, QStringLiteral("guide.html"));
}

InstallReport installMissing(const QString& folder, const InventoryContent& content)
{
    InstallReport report;
    QDir dir;
    // The empty name stands for the program folder itself. mkpath also succeeds when the folder
    // already exists, so a repeated install passes here.
    for (const QString& sub : {QString(), schema::kSkinFolder, schema::kBackupFolder}) {
        const QString path = sub.isEmpty() ? folder : programPath(folder, sub);
        if (!dir.mkpath(path))
            report.errors << QStringLiteral("cannot create folder %1").arg(path);
    }
    if (!report.ok())
        return report;

    for (DbFile file : schema::allFiles()) {
        const QString path = programPath(folder, schema::fileName(file));
        if (QFileInfo::exists(path)) {
            report.kept << path;
            continue;
        }
        QString error;
        if (buildDatabase(path, file, content, &error))
            report.created << path;
        else
            report.errors << QStringLiteral("%1: %2").arg(path, error);
    }

    const auto addFile = [&](const QString& path, const QByteArray& bytes) {
        if (QFileInfo::exists(path))
            report.kept << path;
        else if (writeNewFile(path, bytes))
            report.created << path;
        else
            report.errors << QStringLiteral("cannot write %1").arg(path);
    };
    addFile(programPath(folder, schema::kSkinList), "1\n");
    for (int n = 1; n <= schema::kSkinCount; ++n)
        addFile(programPath(folder, QStringLiteral("skin/%1.skn").arg(n)), content.skinSheet(n).toUtf8());
    // The guide is the program's own page, not inventory content: always the built-in one.
    QFile guide(QStringLiteral(":/data/guide.html"));
    if (guide.open(QIODevice::ReadOnly))
        addFile(userGuidePath(folder), guide.readAll());
    else
        report.errors << QStringLiteral("the built-in user's guide is missing");
    return report;
}

InstallReport refreshContent(const QString& folder, const InventoryContent& content)
{
    InstallReport report;
    // Runs one database's work in its own transaction. If an insert fails after the DELETE, the
    // rollback brings the old rows back. The three files are independent: one may fail while the
    // others stay updated.
    const auto refresh = [&](DbFile file, const std::function<bool(Database&)>& work) {
        QString error;
        const QString path = programPath(folder, schema::fileName(file));
        std::unique_ptr<Database> db = Database::open(path, &error);
        if (!db) {
            report.errors << error;
            return;
        }
        // For a refresh, created lists the databases that were updated, not new files.
        if (db->transaction() && work(*db) && db->commit())
            report.created << path;
        else {
            // The error is read before the rollback, which is itself a database call and could
            // replace it.
            report.errors << QStringLiteral("%1: %2").arg(path, db->lastError());
            db->rollback();
        }
    };
    refresh(DbFile::Main,
            [&](Database& db) { return db.exec(QStringLiteral("DELETE FROM QUS")) && fillItems(db, content); });
    // Only the two norm tables are replaced; the Test row and the sort tables stay as they are.
    refresh(DbFile::Norms, [&](Database& db) {
        return db.exec(QStringLiteral("DELETE FROM BRMail")) && db.exec(QStringLiteral("DELETE FROM BRFemail")) &&
               fillNorms(db, "BRMail", content.maleNorms) && fillNorms(db, "BRFemail", content.femaleNorms);
    });
    refresh(DbFile::Library,
            [&](Database& db) { return db.exec(QStringLiteral("DELETE FROM Taff")) && fillParagraphs(db, content); });
    return report;
}

bool layOutOnFirstUse(const ProgramFolderChoice& folder, QString* error)
{
    if (!folder.laidOutOnFirstUse() || QFileInfo::exists(programPath(folder.path, schema::fileName(DbFile::Main))))
        return true;
    if (!makeProgramFolder(folder, error))
        return false;
    const InstallReport report = installMissing(folder.path, InventoryContent::builtIn());
    // The report may hold several errors; they are joined one per line.
    if (!report.ok() && error)
        *error = report.errors.join(u'\n');
    return report.ok();
}

} // namespace velor
