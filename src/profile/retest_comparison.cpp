/*
 * Finds an earlier testing of the same person and compares it with the current one scale by scale.
 * sameNameCodes() proposes codes from the examinee listing, loadEarlierTesting() turns one code
 * into a name, a date and the stored final rates, and compareFinalRates() sets those against the
 * current rates. differenceText() and markText() then word a row for display. Rates stay as stored
 * texts and become numbers just for the arithmetic.
 */
#include "profile/retest_comparison.h"

#include "common/decimal.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"

#include <cmath>

namespace velor::profile {

namespace {

double valueOf(const QString& text)
{
    return leadingNumber(text).toDouble();
}

bool crosses(double a, double b, double line)
{
    // A value on the line counts as above it: 74 to 75 crosses 75, while 75 to 80 does not.
    return (a >= line) != (b >= line);
}

// The most rows of one last name read to find the same first name among them.
constexpr int kSameNameRowsRead = 2000;

} // namespace

QList<ComparisonRow> compareFinalRates(const FinalRates& earlier, const FinalRates& current)
{
    QList<ComparisonRow> rows;
    for (int k = 0; k < catalogue::kScaleCount; ++k) {
        ComparisonRow row;
        row.position = k;
        row.earlier = earlier[size_t(k)];
        row.current = current[size_t(k)];
        const double before = valueOf(row.earlier), after = valueOf(row.current);
        row.difference = after - before;
        // The sign is ignored, so a drop is marked like a rise. From 80 to 90 the difference is
        // 10, which is already large, and 85 is crossed but 75 is not.
        row.largeChange = std::abs(row.difference) >= kMarkedChange;
        row.crossed75 = crosses(before, after, 75);
        row.crossed85 = crosses(before, after, 85);
        rows.append(row);
    }
    return rows;
}

QString differenceText(double difference)
{
    const QString number = Decimal::fromDouble(std::abs(difference)).toString();
    // The test is on the printed text, so whatever prints as 0 carries no sign.
    if (number == u"0")
        return number;
    return (difference > 0 ? QStringLiteral("+") : QStringLiteral("-")) + number;
}

QString markText(const ComparisonRow& row)
{
    QStringList marks;
    if (row.largeChange)
        marks << QStringLiteral("تغيير زياد");
    if (row.crossed75)
        marks << QStringLiteral("گذر 75");
    if (row.crossed85)
        marks << QStringLiteral("گذر 85");
    return marks.join(QStringLiteral("، "));
}

std::optional<EarlierTesting> loadEarlierTesting(Database& main, const QString& code, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const std::optional<ExamineeRecord> examinee = loadExaminee(main, code);
    if (!examinee)
        return fail(QStringLiteral("آزمودني با كد %1 در پرونده آزمودني ها نيست.").arg(code));
    QStringList columns;
    // The columns are asked for in catalogue order, so value k of the answer belongs to scale k.
    for (const Scale& s : catalogue::scales())
        columns << s.finalColumn;
    QString why;
    const std::optional<QStringList> stored = loadFinalScores(main, code, columns, &why);
    // No value means the read failed, while an empty list means it worked and found no scores;
    // each gets its own message.
    if (!stored)
        return fail(QStringLiteral("نمره هاي نهايي آزمودني با كد %1 خوانده نشد: %2").arg(code, why));
    if (stored->isEmpty())
        return fail(QStringLiteral("آزمودني با كد %1 نمره نهايي ندارد؛ ابتدا آزمون او را نمره گذاري كنيد تا "
                                   "بتوان با آن مقايسه كرد.")
                        .arg(code));
    EarlierTesting earlier;
    earlier.code = code;
    earlier.name = examinee->person.firstName + u' ' + examinee->person.lastName;
    earlier.date = examinee->person.date;
    for (int k = 0; k < catalogue::kScaleCount; ++k)
        earlier.finalRates[size_t(k)] = stored->value(k);
    return earlier;
}

QString foldedName(const QString& name)
{
    QString folded = name.trimmed();
    folded.replace(QChar(0x064A), QChar(0x06CC));
    folded.replace(QChar(0x0643), QChar(0x06A9));
    return folded;
}

QStringList sameNameCodes(Database& main, const QString& firstName, const QString& lastName, const QString& exceptCode,
                          int limit)
{
    const QString first = foldedName(firstName);
    // Two blank first names would compare equal and match strangers, so a blank name ends the
    // search.
    if (first.isEmpty() || foldedName(lastName).isEmpty())
        return {};
    // The listing's name filter already takes either form of yeh and kaf; the first name is matched here.
    ExamineeListing listing(main);
    listing.setFilter(ExamineeListing::Column::LastName, lastName.trimmed());
    const qint64 total = listing.count();
    if (total <= 0)
        return {};
    // The walk below starts from the end, so the last rows are the ones read: 5000 matches are
    // read from row 3000 on, 120 from row 0.
    const qint64 offset = std::max<qint64>(0, total - kSameNameRowsRead);
    const QList<ListedExaminee> rows = listing.rows(offset, kSameNameRowsRead, total);
    QStringList codes;
    for (auto row = rows.crbegin(); row != rows.crend() && codes.size() < limit; ++row) {
        if (row->code != exceptCode && foldedName(row->firstName) == first && !codes.contains(row->code))
            codes << row->code;
    }
    return codes;
}

} // namespace velor::profile
