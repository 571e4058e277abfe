/*
 * Holds the table layout of every database file as data, from which creation, checking and
 * look-ups by name all work. build() describes one file, tablesOf() keeps the descriptions for the
 * life of the program, and the SQL itself is left to the dialect passed in.
 */
#include "storage/schema.h"

#include "common/scale_catalogue.h"
#include "storage/database.h"
#include "storage/examinee_store.h"

namespace velor::schema {

namespace {

QStringList normColumns()
{
    // Columns come in catalogue order, so both norm tables get the same layout.
    QStringList names;
    for (const Scale& s : catalogue::scales())
        names << s.normColumn;
    return names;
}

QStringList finalColumns()
{
    QStringList names;
    for (const Scale& s : catalogue::scales())
        names << s.finalColumn;
    return names;
}

QStringList ideColumns()
{
    QStringList names;
    for (const IdeField& f : ideFields())
        names << f.column;
    return names;
}

QList<TableSchema> build(DbFile file)
{
    const QString id = QStringLiteral("ID");
    switch (file) {
    case DbFile::Main:
        // Each entry gives name, key, text columns, number columns and indexed columns, in that
        // order. The 175 items are split: Answer has 100 of them, B2 the other 75.
        return {
            {"IDE", id, ideColumns() << "Taf", {}, {"Code", "FName", "LName", "Group"}},
            {"Answer", id, QStringList{"Code"} + itemColumns(1, 100), {}, {"Code"}},
            {"B2", id, QStringList{"Code", "Group"} + itemColumns(101, 175), {}, {"Code"}},
            {"QUS", id, {"MATN"}, {}, {}},
            {"Theme", id, {"Name", "Adress"}, {}, {}},
            {"nahaee",
             id,
             QStringList{"Code", "Group", "Fname", "Lname", "JENS", "SEN", "taahol", "TAHSIL", "BESTARI",
                         "BEDONEPASOKH"} +
                 finalColumns(),
             {},
             {"Code"}},
        };
    case DbFile::Settings:
        return {
            {"Theme", id, {"Name", "Adress", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "PinHash", "LockTest"}, {}, {}}};
    case DbFile::Norms: {
        QList<TableSchema> tables = {
            {"Test", id, {"Ch2"}, {}, {}},
            {"BRMail", id, QStringList{"Code"} + normColumns(), {}, {"Code"}},
            {"BRFemail", id, QStringList{"Code"} + normColumns(), {}, {"Code"}},
        };
        // Num is a number column so that 9 sorts before 10; as text, "10" would come first.
        for (const char* sort : {"Sort1", "Sort2", "Sort3", "Sort4"})
            tables.append({sort, "id", {"Name1"}, {"Num"}, {}});
        return tables;
    }
    case DbFile::Library:
        return {{"Taff", id, {"code", "Topp"}, {}, {"code"}}};
    // The same items as in the main file, but B2 has no Group here and nothing is indexed.
    case DbFile::Staging:
        return {
            {"Answer", id, QStringList{"Code"} + itemColumns(1, 100), {}, {}},
            {"B2", id, QStringList{"Code"} + itemColumns(101, 175), {}, {}},
        };
    }
    return {};
}

} // namespace

QString fileName(DbFile file)
{
    switch (file) {
    case DbFile::Main:
        return QStringLiteral("DBVELOR.mdb");
    case DbFile::Settings:
        return QStringLiteral("velordd.adz");
    case DbFile::Norms:
        return QStringLiteral("dasm.skn");
    case DbFile::Library:
        return QStringLiteral("Them.skn");
    case DbFile::Staging:
        return QStringLiteral("Logo.skn");
    }
    return QString();
}

QList<DbFile> allFiles()
{
    // Also the order in which checkInstallation() reports its problems.
    return {DbFile::Main, DbFile::Settings, DbFile::Norms, DbFile::Library, DbFile::Staging};
}

const QList<TableSchema>& tablesOf(DbFile file)
{
    // Indexed by the enum's value, so the entries must stay in the order of DbFile. Built on the
    // first call and never changed, which keeps references and the pointers from table() valid.
    static const QList<TableSchema> tables[] = {build(DbFile::Main), build(DbFile::Settings), build(DbFile::Norms),
                                                build(DbFile::Library), build(DbFile::Staging)};
    return tables[int(file)];
}

const TableSchema* table(DbFile file, const QString& name)
{
    // Names match whatever their case, so "ide" finds IDE; null when the file has no such table.
    for (const TableSchema& t : tablesOf(file)) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString createTableSql(const TableSchema& table, const SqlDialect& dialect)
{
    return dialect.createTable(table);
}

QStringList createIndexSql(const TableSchema& table, const SqlDialect& dialect)
{
    return dialect.createIndexes(table);
}

QList<TableSchema> examineeTables()
{
    QList<TableSchema> tables;
    for (const TableSchema& t : tablesOf(DbFile::Main)) {
        // Chosen by exclusion: a table added to the main file counts as an examinee table unless
        // it is named here.
        if (t.name != u"QUS" && t.name != u"Theme")
            tables << t;
    }
    return tables;
}

QStringList itemColumns(int first, int last)
{
    // Both ends are included: 101 to 175 gives 75 names.
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QString::number(i);
    return names;
}

} // namespace velor::schema
