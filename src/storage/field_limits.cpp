#include "storage/field_limits.h"

#include <QStringList>

namespace velor::limits {

namespace {

bool oneOf(const QString& column, const QStringList& names)
{
    for (const QString& n : names) {
        if (column.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int fieldChars(const QString& table, const QString& column)
{
    // The examinees' tables and the two small ones of the main database; others keep their own rules.
    if (!oneOf(table, {"IDE", "Answer", "B2", "nahaee", "QUS", "Theme"}))
        return 0;
    bool number = false;
    const int item = column.toInt(&number);
    if (number && item >= 1)
        return kAnswerChars; // Answer and B2: the items, named by number
    if (oneOf(column, {"Code"}))
        return kCodeChars;
    if (oneOf(column, {"FName", "LName", "Group"}))
        return kNameChars;
    if (oneOf(column, {"Jens", "Taahol", "Tahsil", "admition"}))
        return kChoiceChars;
    if (oneOf(column, {"Date", "Time"}))
        return kDateChars;
    if (oneOf(column, {"Taf"}))
        return kInterpretationChars;
    if (oneOf(column, {"MATN"}))
        return kItemTextChars;
    if (table.compare(u"Theme", Qt::CaseInsensitive) == 0)
        return kThemeChars;
    // Age, and the numbers of the final-score row (raw, BR, verdict counts).
    if (oneOf(column, {"Sen", "BESTARI", "BEDONEPASOKH"}) || table.compare(u"nahaee", Qt::CaseInsensitive) == 0)
        return kNumberChars;
    return 0;
}

} // namespace velor::limits
