/*
 * Reads one protocol's answers from the first row of two item tables into a single array. Each
 * table is queried once for its whole range of item columns, and every value is checked before it
 * counts. The caller's array is filled only when both tables pass.
 */
#include "storage/answer_file_rows.h"

#include "storage/database.h"
#include "storage/schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velor {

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

} // namespace

bool readFirstAnswerRows(Database& file, AnswerSet* answers, QString* error, int* invalidItem)
{
    // Filled first and copied out at the end, so a failed read leaves the caller's answers
    // untouched.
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
            // Columns count from the table's first item, array places from item 1: item 101 is
            // column 0 of B2 and index 100 of the array.
            const QVariant value = query.value(item - table.first);
            // A blob is no answer even when its bytes spell one.
            const bool text = value.isNull() || value.typeId() == QMetaType::QString;
            read[size_t(item - 1)] = value.isNull() ? QString() : value.toString();
            if (!text || !answers::isStoredAnswer(read[size_t(item - 1)])) {
                if (invalidItem)
                    *invalidItem = item;
                if (error)
                    *error = answers::invalidAnswerText(item);
                return false;
            }
        }
    }
    *answers = read;
    return true;
}

} // namespace velor
