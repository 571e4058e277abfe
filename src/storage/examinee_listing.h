#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace velor {

class Database;

// One line of the examinee list: what the lookup window's grid shows.
struct ListedExaminee {
    QString code;
    QString firstName;
    QString lastName;
    QString group;
    QString date; // the test date, filled by chosenExaminees() only
};

// Which examinees a run of reports is for; a condition left empty admits every examinee.
struct ReportChoice {
    QString fromDate;  // test dates as stored (yyyy/mm/dd, zero-padded), so they compare as texts
    QString untilDate; // inclusive
    QString group;
    QStringList codes; // exactly these codes ("007" is not "7")
};

// The examinee list of the lookup window, read a page at a time so that a folder with a hundred
// thousand examinees opens at once. Rows come in table order (the newest last) unless a column is
// chosen for sorting; a filter keeps the rows whose field equals a text exactly ("007" is not "7"),
// except that in names the Arabic and Persian forms of yeh (ي ی) and kaf (ك ک) count as one letter.
// Every lookup runs over an indexed column of IDE.
class ExamineeListing {
public:
    enum class Column { Code, FirstName, LastName, Group };

    explicit ExamineeListing(Database& main) : m_db(main) {}

    // Replaces any previous filter.
    void setFilter(Column column, const QString& value);
    void clearFilter() { m_filter.reset(); }
    bool hasFilter() const { return m_filter.has_value(); }
    // Sorts by a column (ties in table order); no column means table order.
    void setSort(std::optional<Column> column, bool ascending = true);

    // Rows after the filter; -1 when the database cannot be read (see lastError()). The whole list on
    // the server is the count the server keeps of IDE's rows; a server without it is counted.
    qint64 count();
    // Up to `limit` rows starting at row `offset` of the filtered, sorted list. Pages near the end
    // are read backwards, so the newest rows cost as little as the oldest; that needs `total`, and
    // with a total of -1 (not counted) every page is read forwards. After a failed read lastError()
    // says why; after a good one it is empty.
    QList<ListedExaminee> rows(qint64 offset, int limit, qint64 total);

    // Distinct non-empty values of a column that start with `prefix`, in order, at most `limit` of
    // them, and only those after `after` when it is given: the lists of the name boxes, read a page
    // at a time instead of every name at once.
    QStringList distinctValues(Column column, const QString& prefix, int limit, const QString& after = QString());

    // The examinees the choice admits, in table order, with their test dates; nullopt when they cannot
    // be read (see lastError()). The listing's own filter and sort play no part.
    std::optional<QList<ListedExaminee>> chosenExaminees(const ReportChoice& choice);

    QString lastError() const { return m_lastError; }

private:
    struct Filter {
        Column column;
        QStringList values; // any of these, exactly
    };
    // A placeholder for the number-th bound value (from 1): "?" on a file, "$n" on the server.
    QString mark(int number) const;
    QString filterClause() const;
    // The count of IDE's rows the server keeps; nothing when it keeps none (*failed stays false) or
    // the server cannot be read (*failed set, lastError() says why).
    std::optional<qint64> keptCount(bool* failed);
    // Runs a SELECT with the filter's values and then `values` bound, its fields as texts (NULL as
    // empty); false with lastError() set on failure.
    bool select(const QString& sql, const QVariantList& values, QList<QStringList>& rows);
    // The same with exactly the values given.
    bool run(const QString& sql, const QVariantList& bound, QList<QStringList>& rows);

    Database& m_db;
    std::optional<Filter> m_filter;
    std::optional<Column> m_sort;
    bool m_ascending = true;
    bool m_keptCount = true; // false once the server was found without its kept count
    QString m_lastError;
};

// The number of IDE rows (0 when they cannot be read); on the server, the count it keeps.
qint64 examineeCount(Database& main);

} // namespace velor
