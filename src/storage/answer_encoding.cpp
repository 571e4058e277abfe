/*
 * Turns a workbook cell into a stored answer by its leading number: 1 becomes "2", 2 becomes "1",
 * others the empty text.
 */
#include "storage/answer_encoding.h"

#include "common/decimal.h"

namespace velor::answers {

QString storedFromWorkbookValue(const QString& cell)
{
    if (!Decimal::hasLeadingNumber(cell))
        return QString();
    const Decimal value = leadingNumber(cell);
    if (value == Decimal::fromInt(1))
        return kYes;
    if (value == Decimal::fromInt(2))
        return kNo;
    return QString();
}

} // namespace velor::answers
