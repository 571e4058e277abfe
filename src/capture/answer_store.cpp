/*
 * Stores one examinee's answers in the main database, split over two tables by item number. Both
 * entry points refuse an empty code, then work through the tables in a single transaction, so
 * either both tables change or neither does. Rows are found by code and created when absent.
 * Failures are kept as the database's last error and copied to the caller's string if one was
 * given.
 */
#include "capture/answer_store.h"

#include "common/blanks.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velor::capture {

namespace {

// Both ends are inclusive.
struct ItemRange {
    QString table;
    int first;
    int last;
};

const ItemRange kRanges[] = {
    {QStringLiteral("Answer"), 1, answers::kLastAnswerTableItem},
    {QStringLiteral("B2"), answers::kLastAnswerTableItem + 1, answers::kItemCount},
};

bool fail(Database& main, const QSqlQuery& query, QString* error)
{
    main.setLastError(query.lastError().text());
    if (error)
        *error = main.lastError();
    return false;
}

// The rowid of the first row of the code, adding a row with only the code when there is none.
bool firstRowOf(Database& main, const QString& table, const QString& code, qint64* rowid, QString* error)
{
    // With several rows for one code, say rowids 7 and 12, the lowest is taken, so repeated calls
    // settle on the same row. The code is bound, while the table name has to be quoted into the
    // text because SQL cannot bind identifiers.
    QSqlQuery find(main.handle());
    find.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE Code = ? ORDER BY rowid LIMIT 1").arg(quoteIdentifier(table)));
    find.addBindValue(code);
    if (!find.exec())
        return fail(main, find, error);
    if (find.next()) {
        *rowid = find.value(0).toLongLong();
        return true;
    }
    QSqlQuery add(main.handle());
    add.prepare(QStringLiteral("INSERT INTO %1 (Code) VALUES (?)").arg(quoteIdentifier(table)));
    add.addBindValue(code);
    if (!add.exec())
        return fail(main, add, error);
    *rowid = add.lastInsertId().toLongLong();
    return true;
}

bool noCode(QString* error)
{
    if (error)
        *error = QStringLiteral("no examinee code");
    return false;
}

// Runs `work` in a transaction: committed when it succeeds, rolled back otherwise.
template <typename Work> bool inTransaction(Database& main, QString* error, Work work)
{
    if (!main.transaction()) {
        if (error)
            *error = main.lastError();
        return false;
    }
    // A failed work skips the commit, and a failed commit is rolled back too. The reason is read
    // before the rollback, and a text already set by work is kept; callers therefore clear the
    // string beforehand.
    if (!work() || !main.commit()) {
        if (error && error->isEmpty())
            *error = main.lastError();
        main.rollback();
        return false;
    }
    return true;
}

} // namespace

// Rows that already exist are left as they are, answers included.
bool ensureAnswerRows(Database& main, const QString& code, QString* error)
{
    if (code.isEmpty())
        return noCode(error);
    if (error)
        error->clear();
    return inTransaction(main, error, [&] {
        for (const ItemRange& range : kRanges) {
            qint64 rowid = 0;
            if (!firstRowOf(main, range.table, code, &rowid, error))
                return false;
        }
        return true;
    });
}

bool storeAnswers(Database& main, const QString& code, const AnswerSet& answers, QString* error)
{
    if (code.isEmpty())
        return noCode(error);
    if (error)
        error->clear();
    return inTransaction(main, error, [&] {
        for (const ItemRange& range : kRanges) {
            qint64 rowid = 0;
            if (!firstRowOf(main, range.table, code, &rowid, error))
                return false;
            QStringList assignments;
            // The placeholders are positional: the columns must come in ascending item order to
            // match the values bound below, with the rowid last.
            for (const QString& field : schema::itemColumns(range.first, range.last))
                assignments << quoteIdentifier(field) + QStringLiteral(" = ?");
            QSqlQuery write(main.handle());
            write.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                              .arg(quoteIdentifier(range.table), assignments.join(QStringLiteral(", "))));
            // Item numbers run on across both tables while the set starts at 0, so item 101 is
            // answers[100].
            for (int item = range.first; item <= range.last; ++item)
                write.addBindValue(trimBlanks(answers[size_t(item - 1)]));
            write.addBindValue(rowid);
            if (!write.exec())
                return fail(main, write, error);
            // The row was found or added just above, so any count but one is treated as a failure
            // and undoes both tables.
            if (write.numRowsAffected() != 1) {
                main.setLastError(QStringLiteral("the %1 row of %2 was not written").arg(range.table, code));
                if (error)
                    *error = main.lastError();
                return false;
            }
        }
        return true;
    });
}

} // namespace velor::capture
