#include "storage/examinee_listing.h"

#include "storage/database.h"
#include "storage/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace velor {

namespace {

QString columnName(ExamineeListing::Column column)
{
    switch (column) {
    case ExamineeListing::Column::Code:
        return QStringLiteral("Code");
    case ExamineeListing::Column::FirstName:
        return QStringLiteral("FName");
    case ExamineeListing::Column::LastName:
        return QStringLiteral("LName");
    case ExamineeListing::Column::Group:
        return QStringLiteral("Group");
    }
    return QString();
}

// Arabic and Persian forms of yeh and kaf: one letter to a reader, two to a computer.
constexpr char16_t kLetterPairs[][2] = {{u'\u064A', u'\u06CC'}, {u'\u0643', u'\u06A9'}};
// A name with more such letters than this is matched in its exact, all-Arabic and all-Persian forms.
constexpr int kMostSpelledLetters = 8;

QChar otherForm(QChar c)
{
    for (const auto& pair : kLetterPairs) {
        if (c == pair[0])
            return QChar(pair[1]);
        if (c == pair[1])
            return QChar(pair[0]);
    }
    return c;
}

// Every spelling of a name with either form of yeh and kaf, the name as typed first. Looked up
// as a list of exact values, each one stays on the column's index.
QStringList spellings(const QString& name)
{
    QList<qsizetype> places;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (otherForm(name[i]) != name[i])
            places << i;
    }
    if (places.isEmpty())
        return {name};
    if (places.size() > kMostSpelledLetters) {
        QString arabic = name, persian = name;
        for (qsizetype i : places) {
            const bool isArabic = name[i] == QChar(kLetterPairs[0][0]) || name[i] == QChar(kLetterPairs[1][0]);
            (isArabic ? persian : arabic)[i] = otherForm(name[i]);
        }
        QStringList few{name, arabic, persian};
        few.removeDuplicates();
        return few;
    }
    QStringList all;
    for (int mask = 0; mask < (1 << places.size()); ++mask) {
        QString spelled = name;
        for (int bit = 0; bit < places.size(); ++bit) {
            if (mask & (1 << bit))
                spelled[places[bit]] = otherForm(name[places[bit]]);
        }
        all << spelled;
    }
    return all;
}

} // namespace

void ExamineeListing::setFilter(Column column, const QString& value)
{
    // Stored names stay as typed; a name matches whichever form of yeh and kaf it was typed with.
    const bool name = column == Column::FirstName || column == Column::LastName;
    m_filter = Filter{column, name ? spellings(value) : QStringList{value}};
}

QString ExamineeListing::mark(int number) const
{
    return m_db.dialect().placeholder(number);
}

QString ExamineeListing::filterClause() const
{
    if (!m_filter)
        return QString();
    const QString name = quoteIdentifier(columnName(m_filter->column));
    if (m_filter->values.size() == 1)
        return QStringLiteral(" WHERE %1 = %2").arg(name, mark(1));
    QStringList marks;
    for (int i = 1; i <= m_filter->values.size(); ++i)
        marks << mark(i);
    return QStringLiteral(" WHERE %1 IN (%2)").arg(name, marks.join(u','));
}

bool ExamineeListing::select(const QString& sql, const QVariantList& values, QList<QStringList>& rows)
{
    QVariantList bound;
    if (m_filter) {
        for (const QString& value : m_filter->values)
            bound << value;
    }
    return run(sql, bound + values, rows);
}

bool ExamineeListing::run(const QString& sql, const QVariantList& bound, QList<QStringList>& rows)
{
    if (m_db.isServer()) {
        // One round trip through the client library; Qt's driver spends three on each statement
        // (prepare, run, deallocate), which is most of a page's time on a near server.
        QStringList texts;
        for (const QVariant& v : bound)
            texts << v.toString();
        const ServerResult result(m_db, sql, texts);
        if (!result.ok()) {
            m_lastError = m_db.lastError();
            return false;
        }
        for (int row = 0; row < result.rows(); ++row) {
            QStringList fields;
            for (int column = 0; column < result.columns(); ++column)
                fields << (result.isNull(row, column) ? QString() : QString::fromUtf8(result.bytes(row, column)));
            rows << fields;
        }
        return true;
    }
    QSqlQuery query(m_db.handle());
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& v : bound)
        query.addBindValue(v);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QStringList fields;
        for (int column = 0; column < columns; ++column) {
            const QVariant v = query.value(column);
            fields << (v.isNull() ? QString() : v.toString());
        }
        rows << fields;
    }
    return true;
}

void ExamineeListing::setSort(std::optional<Column> column, bool ascending)
{
    m_sort = column;
    m_ascending = ascending;
}

qint64 ExamineeListing::count()
{
    m_lastError.clear();
    // The whole list on the server: the count the server keeps, instead of reading IDE's whole index.
    if (!m_filter && m_db.isServer() && m_keptCount) {
        bool failed = false;
        if (const std::optional<qint64> kept = keptCount(&failed))
            return *kept;
        if (failed)
            return -1;
        m_keptCount = false;
    }
    QList<QStringList> rows;
    if (!select(QStringLiteral("SELECT COUNT(*) FROM \"IDE\"") + filterClause(), {}, rows) || rows.isEmpty())
        return -1;
    return rows.first().value(0).toLongLong();
}

std::optional<qint64> ExamineeListing::keptCount(bool* failed)
{
    const QString table = QLatin1String(schema::kKeptCountTable);
    // Inside a transaction a failed statement would end the transaction: the table is looked up first.
    if (m_db.inTransaction() && !m_db.hasTable(table))
        return std::nullopt;
    QList<QStringList> rows;
    if (!run(QStringLiteral("SELECT \"Rows\" FROM %1").arg(quoteIdentifier(table)), {}, rows)) {
        // A server installed before the count was kept: counted, until `install --server` adds it.
        if (m_db.lastErrorWasMissingTable())
            m_lastError.clear();
        else
            *failed = true;
        return std::nullopt;
    }
    if (rows.size() != 1) // its one row deleted by hand: counted
        return std::nullopt;
    return rows.first().value(0).toLongLong();
}

QList<ListedExaminee> ExamineeListing::rows(qint64 offset, int limit, qint64 total)
{
    QList<ListedExaminee> result;
    m_lastError.clear();
    if (offset < 0 || limit <= 0)
        return result;
    if (total >= 0) {
        if (offset >= total)
            return result;
        limit = int(std::min<qint64>(limit, total - offset));
    }
    // OFFSET walks the index from its start; a page in the second half is cheaper from the end.
    const bool backwards = total >= 0 && offset > total / 2;
    const bool ascending = backwards ? !m_ascending : m_ascending;
    const qint64 skip = backwards ? total - offset - limit : offset;

    const QString direction = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    QString order;
    if (m_sort)
        order = quoteIdentifier(columnName(*m_sort)) + u' ' + direction + QStringLiteral(", ");
    order += m_db.rowKey() + u' ' + direction;

    const int bound = m_filter ? int(m_filter->values.size()) : 0;
    QString sql = QStringLiteral("SELECT \"Code\", \"FName\", \"LName\", \"Group\" FROM \"IDE\"");
    sql += filterClause();
    sql += QStringLiteral(" ORDER BY %1 LIMIT %2 OFFSET %3").arg(order, mark(bound + 1), mark(bound + 2));

    QList<QStringList> read;
    if (!select(sql, {limit, skip}, read))
        return result;
    for (const QStringList& row : std::as_const(read))
        result.append({row.value(0), row.value(1), row.value(2), row.value(3), QString()});
    if (backwards)
        std::reverse(result.begin(), result.end());
    return result;
}

QStringList ExamineeListing::distinctValues(Column column, const QString& prefix, int limit, const QString& after)
{
    QStringList values;
    m_lastError.clear();
    if (limit <= 0)
        return values;
    const QString name = quoteIdentifier(columnName(column));
    // Each next value is one seek on the column's index, the smallest value above the one before:
    // a name shared by a hundred thousand examinees costs no more than a name of one. DISTINCT
    // would step over every row of every name. Ranges instead of LIKE, which no index answers here.
    int bound = 0;
    QVariantList texts{QString("")};
    QString first = QStringLiteral("%1 > %2").arg(name, mark(++bound)); // neither NULL nor empty
    if (!prefix.isEmpty()) {
        texts << prefix;
        first += QStringLiteral(" AND %1 >= %2").arg(name, mark(++bound));
    }
    if (!after.isEmpty()) {
        texts << after;
        first += QStringLiteral(" AND %1 > %2").arg(name, mark(++bound));
    }
    QString upper, nextUpper;
    if (!prefix.isEmpty()) {
        texts << prefix + QChar(0xFFFF) << prefix + QChar(0xFFFF);
        upper = QStringLiteral(" AND %1 < %2").arg(name, mark(++bound));
        nextUpper = QStringLiteral(" AND %1 < %2").arg(name, mark(++bound));
    }
    texts << limit;
    const QString sql = QStringLiteral("WITH RECURSIVE next_value(v) AS ("
                                       "SELECT MIN(%1) FROM \"IDE\" WHERE %2%3 "
                                       "UNION ALL SELECT (SELECT MIN(%1) FROM \"IDE\" WHERE %1 > next_value.v%4) "
                                       "FROM next_value WHERE next_value.v IS NOT NULL) "
                                       "SELECT v FROM next_value WHERE v IS NOT NULL LIMIT %5")
                            .arg(name, first, upper, nextUpper, mark(++bound));
    QList<QStringList> rows;
    if (!run(sql, texts, rows))
        return values;
    for (const QStringList& row : std::as_const(rows))
        values << row.value(0);
    return values;
}

qint64 examineeCount(Database& main)
{
    return std::max<qint64>(ExamineeListing(main).count(), 0);
}

std::optional<QList<ListedExaminee>> ExamineeListing::chosenExaminees(const ReportChoice& choice)
{
    QStringList conditions;
    QVariantList bound;
    const auto add = [&](const QString& condition, const QVariant& value) {
        bound << value;
        conditions << condition.arg(mark(int(bound.size())));
    };
    if (!choice.fromDate.isEmpty())
        add(QStringLiteral("\"Date\" >= %1"), choice.fromDate);
    if (!choice.untilDate.isEmpty())
        add(QStringLiteral("\"Date\" <= %1"), choice.untilDate);
    if (!choice.group.isEmpty())
        add(QStringLiteral("\"Group\" = %1"), choice.group);
    if (!choice.codes.isEmpty()) {
        QStringList marks;
        for (const QString& code : choice.codes) {
            bound << code;
            marks << mark(int(bound.size()));
        }
        conditions << QStringLiteral("\"Code\" IN (%1)").arg(marks.join(u','));
    }
    QString sql = QStringLiteral("SELECT \"Code\", \"FName\", \"LName\", \"Group\", \"Date\" FROM \"IDE\"");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_db.rowKey();
    QList<QStringList> read;
    if (!run(sql, bound, read))
        return std::nullopt;
    m_lastError.clear();
    QList<ListedExaminee> chosen;
    for (const QStringList& row : std::as_const(read))
        chosen.append({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4)});
    return chosen;
}

} // namespace velor
