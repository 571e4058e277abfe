#include "storage/file_vetting.h"

#include "common/bidi.h"
#include "storage/answer_encoding.h"
#include "storage/field_limits.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>
#include <future>

namespace velor::vetting {

namespace {

// A column the program expects, with its declared type.
struct Column {
    QString name;
    QString type;
    bool required = true;
};

struct Table {
    QString name;
    QList<Column> columns;
};

QList<Column> itemColumns(int first, int last)
{
    QList<Column> columns;
    for (int item = first; item <= last; ++item)
        columns.append({QString::number(item), QStringLiteral("TEXT")});
    return columns;
}

QList<Table> expectedTables(Expected expected)
{
    QList<Table> tables;
    if (expected == Expected::AnswerFile) {
        // The examinee-side program may or may not write a key, the code and the group.
        const Column id{QStringLiteral("ID"), QStringLiteral("INTEGER"), false};
        const Column code{QStringLiteral("Code"), QStringLiteral("TEXT"), false};
        const Column group{QStringLiteral("Group"), QStringLiteral("TEXT"), false};
        tables.append(
            {QStringLiteral("Answer"), QList<Column>{id, code} + itemColumns(1, answers::kLastAnswerTableItem)});
        tables.append({QStringLiteral("B2"), QList<Column>{id, code, group} +
                                                 itemColumns(answers::kLastAnswerTableItem + 1, answers::kItemCount)});
        return tables;
    }
    for (const TableSchema& schema : schema::tablesOf(DbFile::Main)) {
        Table table{schema.name, {{schema.keyColumn, QStringLiteral("INTEGER")}}};
        for (const QString& c : schema.textColumns) {
            // Taf is added by the start-up upgrade, so a backup from before it may lack the column.
            const bool upgradeAdds = schema.name == u"IDE" && c == u"Taf";
            table.columns.append({c, QStringLiteral("TEXT"), !upgradeAdds});
        }
        for (const QString& c : schema.realColumns)
            table.columns.append({c, QStringLiteral("REAL")});
        tables.append(table);
    }
    return tables;
}

// SQLite's own bookkeeping tables, which hold no data the program reads.
bool isInternalTable(const QString& name)
{
    return name.compare(u"sqlite_sequence", Qt::CaseInsensitive) == 0 ||
           name.compare(u"sqlite_stat1", Qt::CaseInsensitive) == 0 ||
           name.compare(u"sqlite_stat4", Qt::CaseInsensitive) == 0;
}

// A name from the file, as it may appear in a message: short, and isolated so that direction
// marks in it cannot turn the sentence around.
QString shown(const QString& name)
{
    QString text = name.left(40);
    if (name.size() > 40)
        text += QStringLiteral("…");
    return QStringLiteral("«") + bidiIsolated(text) + QStringLiteral("»");
}

// The words of a CREATE statement outside quoted names; false when it holds a string literal
// or a character that the program's own statements never use.
bool bareWords(const QString& sql, QStringList* words)
{
    QString word;
    auto flush = [&] {
        if (!word.isEmpty())
            words->append(word.toUpper());
        word.clear();
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'"' || c == u'[' || c == u'`') {
            flush();
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == close) {
                    if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        ++i; // a doubled quote inside the name
                        continue;
                    }
                    break;
                }
            }
            if (i >= sql.size())
                return false;
            words->append(QStringLiteral("\"")); // a quoted name stands here
        } else if (c.isLetterOrNumber() || c == u'_') {
            if (c.unicode() > 127)
                return false;
            word += c;
        } else if (c == u'(' || c == u')' || c == u',' || c.isSpace()) {
            flush();
        } else {
            return false; // literals, operators, comments: never in the program's own tables
        }
    }
    flush();
    return true;
}

// True when every bare word of the statement is one of the allowed words or one of the names.
bool onlyWords(const QString& sql, const QSet<QString>& allowed, const QSet<QString>& names)
{
    QStringList words;
    if (!bareWords(sql, &words))
        return false;
    for (const QString& w : words) {
        if (!allowed.contains(w) && !names.contains(w))
            return false;
    }
    return true;
}

// The program's own tables are declared with nothing but names and the types below.
bool plainTableStatement(const QString& sql, const QSet<QString>& names)
{
    static const QSet<QString> allowed = {"CREATE", "TABLE", "INTEGER", "PRIMARY", "KEY", "TEXT", "REAL", "\""};
    return onlyWords(sql, allowed, names);
}

// An index on plain columns: neither unique nor partial nor on expressions.
bool plainIndexStatement(const QString& sql, const QSet<QString>& names)
{
    static const QSet<QString> allowed = {"CREATE", "INDEX", "ON", "ASC", "DESC", "\""};
    return onlyWords(sql, allowed, names);
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("velor-vetting-%1").arg(counter.fetchAndAddRelaxed(1));
}

struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
};

// Bytes beyond what the database's pages hold, and a file too large for the examinees it holds.
QString sizeProblem(QSqlDatabase& db, qint64 fileSize, Expected expected)
{
    QSqlQuery query(db);
    qint64 pageSize = 0, pages = 0;
    if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
        pageSize = query.value(0).toLongLong();
    if (query.exec(QStringLiteral("PRAGMA page_count")) && query.next())
        pages = query.value(0).toLongLong();
    if (pageSize <= 0 || fileSize != pages * pageSize)
        return QStringLiteral("پس از صفحه هاي پايگاه داده بايت اضافه دارد");
    if (expected != Expected::MainDatabase)
        return QString();
    qint64 examinees = 0;
    if (!query.exec(QStringLiteral("SELECT count(*) FROM \"IDE\"")) || !query.next())
        return QStringLiteral("آزمودني هاي فايل شمرده نمي شود");
    examinees = query.value(0).toLongLong();
    if (fileSize > limits::backupBytesFor(examinees))
        return QStringLiteral("براي %1 آزمودني بيش از اندازه بزرگ است (%2 مگابايت)").arg(examinees).arg(fileSize >> 20);
    return QString();
}

// Tables with a row per examinee and a field per item: reading every field of them would cost more
// than the quick check itself.
bool isItemTable(const QString& name)
{
    return name.compare(u"Answer", Qt::CaseInsensitive) == 0 || name.compare(u"B2", Qt::CaseInsensitive) == 0;
}

// The largest record of each item table, read from the b-tree pages by SQLite's page statistics
// (a fraction of the quick check's time); empty when this SQLite has none.
QHash<QString, qint64> largestItemRecords(QSqlDatabase& db)
{
    QHash<QString, qint64> largest;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT name, mx_payload FROM dbstat('main', 1) WHERE name IN ('Answer', 'B2')"))) {
        while (query.next())
            largest.insert(query.value(0).toString(), query.value(1).toLongLong());
    }
    return largest;
}

// A text longer than its field may hold, named by table and column.
QString fieldProblem(QSqlDatabase& db, const QList<Table>& tables, const QHash<QString, QStringList>& present)
{
    const QHash<QString, qint64> largest = largestItemRecords(db);
    for (const Table& table : tables) {
        QStringList tests;
        QList<QPair<QString, int>> limited;
        qint64 recordCeiling = 16; // the record's header and key, roughly
        for (const QString& column : present.value(table.name)) {
            const int chars = limits::fieldChars(table.name, column);
            recordCeiling += 9 + 4 * qint64(chars); // a length byte or few, and four bytes a character at most
            if (chars > 0) {
                limited.append({column, chars});
                tests << QStringLiteral("length(%1) > %2").arg(quoteIdentifier(column)).arg(chars);
            }
        }
        if (tests.isEmpty())
            continue;
        // An item table whose every record fits what all its fields together may hold cannot carry a
        // page of text in one answer; only one that does not is searched field by field.
        if (isItemTable(table.name) && largest.contains(table.name) && largest.value(table.name) <= recordCeiling)
            continue;
        // One pass over the table; the column is looked for only when a row fails.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                            .arg(quoteIdentifier(table.name), tests.join(QStringLiteral(" OR ")))))
            return QStringLiteral("جدول %1 خوانده نمي شود").arg(shown(table.name));
        if (!query.next())
            continue;
        for (const auto& [column, chars] : limited) {
            QSqlQuery one(db);
            if (one.exec(QStringLiteral("SELECT 1 FROM %1 WHERE length(%2) > %3 LIMIT 1")
                             .arg(quoteIdentifier(table.name), quoteIdentifier(column))
                             .arg(chars)) &&
                one.next())
                return QStringLiteral("ستون %1 در جدول %2 متني بلندتر از %3 حرف دارد")
                    .arg(shown(column), shown(table.name))
                    .arg(chars);
        }
        return QStringLiteral("جدول %1 متني بيش از اندازه بلند دارد").arg(shown(table.name));
    }
    return QString();
}

// A read-only connection to a file from outside, with its own settings: data, not code.
void openForVetting(QSqlDatabase& db, const QString& path)
{
    db.setDatabaseName(Database::readOnlyUri(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
}

// SQLite's own check of every page, on a connection of its own so that it can run on the other
// core while this thread reads the fields.
bool passesQuickCheck(const QString& path, Expected expected)
{
    bool sound = false;
    const QString connection = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        openForVetting(db, path);
        if (db.open()) {
            QSqlQuery check(db);
            check.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            check.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
            if (expected == Expected::MainDatabase)
                check.exec(QStringLiteral("PRAGMA mmap_size = %1").arg(qint64(1) << 30));
            sound =
                check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() && check.value(0).toString() == u"ok";
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return sound;
}

QString vet(QSqlDatabase& db, const QString& path, Expected expected, bool quickCheck, qint64 fileSize)
{
    QSqlQuery query(db);
    // A file from outside is data, not code.
    query.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    // The checks may sort; readers cannot write temporary files (and need not).
    query.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // A backup's checks read every page: mapped, the pages are read without a system call and a
    // copy each. Only the program's own staged copy is large; a mapping that does not fit the
    // reader's limits is simply not made and SQLite reads as before.
    if (expected == Expected::MainDatabase)
        query.exec(QStringLiteral("PRAGMA mmap_size = %1").arg(qint64(1) << 30));
    QList<SchemaEntry> entries;
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
        return QStringLiteral("فايل پايگاه داده خوانده نمي شود");
    while (query.next())
        entries.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString()});

    const QList<Table> tables = expectedTables(expected);
    auto expectedTable = [&](const QString& name) -> const Table* {
        for (const Table& t : tables) {
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        }
        return nullptr;
    };

    // Objects that run or compute something come first: they are refused by kind, whatever their name.
    for (const SchemaEntry& e : entries) {
        if (e.type == u"trigger")
            return QStringLiteral("تريگر %1 دارد").arg(shown(e.name));
        if (e.type == u"view")
            return QStringLiteral("نماي %1 دارد").arg(shown(e.name));
        if (e.type == u"table" && e.sql.simplified().startsWith(u"CREATE VIRTUAL", Qt::CaseInsensitive))
            return QStringLiteral("جدول مجازي %1 دارد").arg(shown(e.name));
        if (e.type != u"table" && e.type != u"index")
            return QStringLiteral("بخش ناشناخته %1 دارد").arg(shown(e.name));
    }

    // Missing tables are named first: they say most plainly what the file is not.
    for (const Table& t : tables) {
        bool found = false;
        for (const SchemaEntry& e : entries)
            found = found || (e.type == u"table" && t.name.compare(e.name, Qt::CaseInsensitive) == 0);
        if (!found)
            return QStringLiteral("جدول %1 را ندارد").arg(shown(t.name));
    }

    QSet<QString> present;
    QHash<QString, QStringList> presentColumns; // by the program's table name, as the file names them
    for (const SchemaEntry& e : entries) {
        if (e.type != u"table")
            continue;
        if (isInternalTable(e.name))
            continue;
        const Table* table = expectedTable(e.name);
        if (!table)
            return QStringLiteral("جدول ناشناخته %1 دارد").arg(shown(e.name));
        if (present.contains(table->name))
            return QStringLiteral("جدول %1 دو بار آمده است").arg(shown(table->name));
        present.insert(table->name);

        QSet<QString> names{table->name.toUpper()};
        for (const Column& c : table->columns)
            names.insert(c.name.toUpper());

        QSqlQuery columns(db);
        columns.prepare(
            QStringLiteral("SELECT name, type, hidden, pk, \"notnull\", dflt_value FROM pragma_table_xinfo(?)"));
        columns.addBindValue(e.name);
        if (!columns.exec())
            return QStringLiteral("ستون هاي جدول %1 خوانده نمي شود").arg(shown(table->name));
        QSet<QString> seen;
        while (columns.next()) {
            const QString name = columns.value(0).toString();
            if (columns.value(2).toInt() != 0)
                return QStringLiteral("ستون محاسبه شده %1 در جدول %2 دارد").arg(shown(name), shown(table->name));
            const Column* column = nullptr;
            for (const Column& c : table->columns) {
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    column = &c;
            }
            if (!column)
                return QStringLiteral("ستون ناشناخته %1 در جدول %2 دارد").arg(shown(name), shown(table->name));
            const bool key = column->type == u"INTEGER";
            if (columns.value(1).toString().compare(column->type, Qt::CaseInsensitive) != 0 ||
                (columns.value(3).toInt() != 0) != key || columns.value(4).toInt() != 0 || !columns.value(5).isNull())
                return QStringLiteral("ستون %1 در جدول %2 تعريف ديگري دارد").arg(shown(name), shown(table->name));
            seen.insert(column->name);
            presentColumns[table->name].append(name);
        }
        for (const Column& c : table->columns) {
            if (c.required && !seen.contains(c.name))
                return QStringLiteral("ستون %1 در جدول %2 نيست").arg(shown(c.name), shown(table->name));
        }
        // Constraints and clauses that pragmas do not show (CHECK, UNIQUE, COLLATE, WITHOUT ROWID …)
        // would change what later saves do.
        if (!plainTableStatement(e.sql, names))
            return QStringLiteral("تعريف جدول %1 با تعريف برنامه يكي نيست").arg(shown(table->name));
    }
    for (const Table& t : tables) {
        if (!present.contains(t.name))
            return QStringLiteral("جدول %1 را ندارد").arg(shown(t.name));
    }

    for (const SchemaEntry& e : entries) {
        if (e.type != u"index")
            continue;
        const Table* table = expectedTable(e.table);
        if (!table)
            return QStringLiteral("نمايه ناشناخته %1 دارد").arg(shown(e.name));
        // An index without a statement comes from a UNIQUE or PRIMARY KEY constraint of its table.
        QSet<QString> names{table->name.toUpper(), e.name.toUpper()};
        for (const Column& c : table->columns)
            names.insert(c.name.toUpper());
        if (e.sql.isEmpty() || !plainIndexStatement(e.sql, names))
            return QStringLiteral("نمايه %1 با نمايه هاي برنامه يكي نيست").arg(shown(e.name));
    }

    if (const QString reason = sizeProblem(db, fileSize, expected); !reason.isEmpty())
        return reason;
    std::future<bool> sound;
    if (quickCheck)
        sound = std::async(std::launch::async, passesQuickCheck, path, expected);
    // What the file holds, read beside the quick check; a damaged file is named damaged whatever its
    // fields said. An answer file's cells are read one by one and must each be a stored answer
    // (answer_file_rows.h); nothing else of it is read.
    const QString fields = expected == Expected::MainDatabase ? fieldProblem(db, tables, presentColumns) : QString();
    if (quickCheck && !sound.get())
        return QStringLiteral("فايل آسيب ديده است");
    return fields;
}

QString problem(const QString& path, Expected expected, bool quickCheck)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return QStringLiteral("فايل باز نمي شود");
        // Every SQLite file starts with this header; anything else is not a database at all.
        if (probe.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("فايل پايگاه داده نيست");
    }
    QString reason;
    const QString connection = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        openForVetting(db, path);
        if (!db.open())
            reason = QStringLiteral("فايل پايگاه داده باز نمي شود");
        else
            reason = vet(db, path, expected, quickCheck, QFileInfo(path).size());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return reason;
}

} // namespace

QString trailingBytesProblem(QFileDevice& file)
{
    const QByteArray header = file.read(100);
    file.seek(0);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QString(); // not a database at all: the full check says so
    const auto at = [&header](int offset) { return qFromBigEndian<quint32>(header.constData() + offset); };
    const quint32 pageSize = qFromBigEndian<quint16>(header.constData() + 16) == 1
                                 ? 65536
                                 : qFromBigEndian<quint16>(header.constData() + 16);
    const quint32 pages = at(28);
    // The page count in the header is valid only when the writer kept both counters equal.
    if (pages == 0 || at(24) != at(92))
        return QString();
    if (file.size() > qint64(pages) * pageSize)
        return QStringLiteral("پس از پايگاه داده %1 بايت اضافه دارد").arg(file.size() - qint64(pages) * pageSize);
    return QString();
}

QString sqliteFileProblem(const QString& path, Expected expected)
{
    return problem(path, expected, true);
}

QString schemaProblem(const QString& path, Expected expected)
{
    return problem(path, expected, false);
}

} // namespace velor::vetting
