/*
 * Reads and edits installed content by key, and counts what is installed. Single texts go through
 * firstMatch(), which leaves the reason of a failed query in the database's last error. Norm
 * tables are read whole, with the column order taken from the scale catalogue. The counting
 * helpers turn a failed query into -1, so one unreadable table does not stop the other counts.
 */
#include "storage/content_store.h"

#include "storage/answer_encoding.h"
#include "storage/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velor {

namespace {

// The first row of table whose key column equals key as text: rowid and the value column.
std::optional<std::pair<qint64, QString>> firstMatch(Database& db, const QString& table, const QString& keyColumn,
                                                     const QString& key, const QString& valueColumn)
{
    // Among duplicate keys the lowest rowid wins, so reading and saving an item use the same row.
    // Table and column names cannot be bound, so they are quoted into the statement.
    QSqlQuery q(db.handle());
    q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                  .arg(quoteIdentifier(valueColumn), quoteIdentifier(table), quoteIdentifier(keyColumn)));
    q.addBindValue(key);
    if (!q.exec()) {
        db.setLastError(q.lastError().text());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    // A NULL value still yields a pair, with a null text, which keeps a row without a text apart
    // from no row at all.
    return std::pair{q.value(0).toLongLong(), q.isNull(1) ? QString() : q.value(1).toString()};
}

} // namespace

std::optional<QString> itemText(Database& main, int item)
{
    const auto row =
        firstMatch(main, QStringLiteral("QUS"), QStringLiteral("ID"), QString::number(item), QStringLiteral("MATN"));
    return row ? std::optional<QString>(row->second) : std::nullopt;
}

bool saveItemText(Database& main, int item, const QString& text, QString* error)
{
    // firstMatch() gives nullopt both for no row and for a failed query. Clearing the old error
    // first lets the check below tell them apart: still empty means the item is not there.
    main.setLastError(QString());
    const auto row =
        firstMatch(main, QStringLiteral("QUS"), QStringLiteral("ID"), QString::number(item), QStringLiteral("MATN"));
    if (!row && main.lastError().isEmpty())
        main.setLastError(QStringLiteral("no item %1 in QUS").arg(item));
    const bool ok = row && main.updateRow(QStringLiteral("QUS"), row->first, {QStringLiteral("MATN")}, {text});
    if (!ok && error)
        *error = main.lastError();
    return ok;
}

bool readNormTable(Database& norms, const QString& table, QList<NormTableRow>* rows, QString* error)
{
    // The select list follows the catalogue behind Code, so the scale at position 0 is read from
    // column 1 and position 1 from column 2. Rows are appended; the caller's list is not cleared.
    QStringList columns;
    for (const Scale& s : catalogue::scales())
        columns << quoteIdentifier(s.normColumn);
    QSqlQuery query(norms.handle());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT Code, %1 FROM %2 ORDER BY rowid").arg(columns.join(u','), quoteIdentifier(table)))) {
        if (error)
            *error = QStringLiteral("جدول %1 خوانده نمي شود: %2").arg(table, query.lastError().text());
        return false;
    }
    while (query.next()) {
        NormTableRow row;
        row.code = query.value(0).toString();
        for (int p = 0; p < catalogue::kScaleCount; ++p)
            row.values[size_t(p)] = query.isNull(p + 1) ? QString() : query.value(p + 1).toString();
        rows->append(row);
    }
    return true;
}

std::optional<QString> paragraph(Database& library, const QString& scaleCode)
{
    const auto row =
        firstMatch(library, QStringLiteral("Taff"), QStringLiteral("code"), scaleCode, QStringLiteral("Topp"));
    return row ? std::optional<QString>(row->second) : std::nullopt;
}

namespace {

qint64 countOf(Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db.handle());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// Raw scores are stored as text, so the rows 0..highest are counted by their texts.
qint64 rawScoreRows(Database& norms, const QString& table, int highest)
{
    // With highest = 2 the texts are 0, 1 and 2 with three marks, and a complete table counts 3,
    // that is highest + 1. DISTINCT keeps a repeated score from hiding a gap.
    QVariantList scores;
    for (int raw = 0; raw <= highest; ++raw)
        scores << QString::number(raw);
    const QStringList marks(scores.size(), QStringLiteral("?"));
    return countOf(norms,
                   QStringLiteral("SELECT COUNT(DISTINCT Code) FROM %1 WHERE Code IN (%2)")
                       .arg(quoteIdentifier(table), marks.join(u',')),
                   scores);
}

} // namespace

InstalledContentCounts countInstalledContent(Database& main, Database& norms, Database& library, int maleHighest,
                                             int femaleHighest)
{
    InstalledContentCounts n;
    // The comparison also drops NULL texts, since comparing NULL is not true in SQL.
    n.itemTexts =
        countOf(main, QStringLiteral("SELECT COUNT(DISTINCT ID) FROM QUS WHERE ID BETWEEN 1 AND ? AND MATN <> ''"),
                {answers::kItemCount});
    n.maleNormRows = rawScoreRows(norms, QStringLiteral("BRMail"), maleHighest);
    n.femaleNormRows = rawScoreRows(norms, QStringLiteral("BRFemail"), femaleHighest);
    n.testRows = countOf(norms, QStringLiteral("SELECT COUNT(*) FROM Test"));
    // One statement sums the four tables, so if one cannot be read the whole count is -1 rather
    // than a partial sum.
    n.workRows = countOf(norms, QStringLiteral("SELECT (SELECT COUNT(*) FROM Sort1) + (SELECT COUNT(*) FROM Sort2) + "
                                               "(SELECT COUNT(*) FROM Sort3) + (SELECT COUNT(*) FROM Sort4)"));
    n.paragraphs = countOf(library, QStringLiteral("SELECT COUNT(DISTINCT code) FROM Taff WHERE Topp <> ''"));
    return n;
}

} // namespace velor
