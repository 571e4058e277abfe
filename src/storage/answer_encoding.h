#pragma once

#include <QString>
#include <array>

namespace velor {

// One text per item: "2" yes/true, "1" no/false, empty unanswered. Items 1-100 live in table
// Answer, items 101-175 in B2, in a field named by the item number.
namespace answers {

inline constexpr int kItemCount = 175;
inline constexpr int kLastAnswerTableItem = 100;

inline const QString kYes = QStringLiteral("2");
inline const QString kNo = QStringLiteral("1");

inline bool isValidItem(int item)
{
    return item >= 1 && item <= kItemCount;
}
inline QString tableOf(int item)
{
    return item <= kLastAnswerTableItem ? QStringLiteral("Answer") : QStringLiteral("B2");
}
inline QString fieldOf(int item)
{
    return QString::number(item);
}
inline bool isUnanswered(const QString& stored)
{
    return stored.isEmpty();
}
// The only texts a stored answer holds. Anything else (a long text, control characters, markup)
// would be counted as answered without a key, so it is refused wherever answers come in.
inline bool isStoredAnswer(const QString& value)
{
    return value.isEmpty() || value == kYes || value == kNo;
}

// Paper answer sheets are keyed with the opposite digits: 1 yes, 2 no, 0 unanswered.
inline QString storedFromSheetDigit(const QString& digit)
{
    if (digit == u"1")
        return kYes;
    if (digit == u"2")
        return kNo;
    return QString();
}
inline QString sheetDigitFromStored(const QString& stored)
{
    if (stored == kYes)
        return QStringLiteral("1");
    if (stored == kNo)
        return QStringLiteral("2");
    return QStringLiteral("0");
}

// Answer workbooks hold 1 for yes and 2 for no; anything else is unanswered.
QString storedFromWorkbookValue(const QString& cell);

} // namespace answers

// The answers of one protocol in the stored encoding; index 0 is item 1.
using AnswerSet = std::array<QString, answers::kItemCount>;

namespace answers {
// Why an answer outside the stored values is refused, in Persian, naming the item.
inline QString invalidAnswerText(int item)
{
    return QStringLiteral("پاسخ سوال %1 «2»، «1» يا خالي نيست").arg(item);
}
} // namespace answers

} // namespace velor
