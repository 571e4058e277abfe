/*
 * Turns a scored sheet into what leaves the scoring: a verdict, a record for display and a row for
 * storage. The warning, the record and the row read the BRN stage, so the final base rates must be
 * computed first. The warning step has to run before the record is built, because the note it
 * appends makes the verdict invalid. The row can be had as name and value pairs or, after the
 * demographics, as UTF-8 cells in the same column order.
 */
#include "scoring/profile_step.h"

#include "common/blanks.h"

namespace velor::scoring {

namespace cat = catalogue;

QString verdictOf(const QString& notes)
{
    // Tested before trimming, so notes holding nothing but blanks give the invalid verdict, not
    // the valid one.
    if (notes.isEmpty())
        return verdicts::kValid;
    // This is the note check() adds when V is 1, CR LF included, so the two wordings must stay
    // identical. A further note beside it makes the report invalid.
    if (trimBlanks(notes) == QStringLiteral("نمره مقياس روايي يک مي باشد.") + kCrLf)
        return verdicts::kValidityOne;
    return verdicts::kInvalid;
}

void warnIfNoPersonalityPattern(ScoreSheet& sheet, MessageSink& sink)
{
    const ScoreVector& finals = sheet.stage(Stage::BRN);
    bool anyPattern = false;
    // Relies on P1 to P8B being consecutive positions. An empty entry reads as 0 and misses the
    // limit; 59.5 reaches it, as finalBaseRates() has already rounded it to 60.
    for (int p = cat::P1; p <= cat::P8B; ++p)
        anyPattern = anyPattern || numberOf(finals[size_t(p)]) >= Decimal::fromInt(60);
    if (!anyPattern) {
        const QString text = QStringLiteral("نمرات نهايي براي اين مقياسها کمتر از 60 بوده و گزارش نامعتبر تلقي مي شود");
        sink.show(Message::timed(QStringLiteral("هشدار"), text + u' ', 1000));
        sheet.notes += text + kCrLf;
    }
}

ProfileRecord profileRecord(const ScoreSheet& sheet)
{
    const ScoreVector& finals = sheet.stage(Stage::BRN);
    const Demographics& person = sheet.person;
    ProfileRecord record;
    record.code = person.code;
    for (int p = 0; p < cat::kScaleCount; ++p) {
        record.finalBR[size_t(p)] = textOf(finals[size_t(p)]);
        record.raw[size_t(p)] = textOf(sheet.raw[size_t(p)]);
    }
    record.details = {person.code,        person.firstName + u' ' + person.lastName,
                      person.age,         person.marital,
                      person.gender,      person.education,
                      person.group,       person.inpatient,
                      textOf(sheet.rawV), person.date};
    record.unanswered = sheet.unanswered;
    record.verdict = verdictOf(sheet.notes);
    if (record.verdict == verdicts::kInvalid)
        record.notes = sheet.notes;
    record.rawX = textOf(sheet.raw[cat::X]);
    return record;
}

const QStringList& finalScoreColumns()
{
    static const QStringList columns = [] {
        QStringList names = {"Code", "Group",  "Fname",  "Lname",   "JENS",
                             "SEN",  "taahol", "TAHSIL", "BESTARI", "BEDONEPASOKH"};
        // The values are written by scale position, so scales() has to list the scales in that
        // order for names and values to pair up.
        for (const Scale& s : cat::scales())
            names << s.finalColumn;
        return names;
    }();
    return columns;
}

const std::array<QString Demographics::*, 9>& finalScoreDetails()
{
    static const std::array<QString Demographics::*, 9> details = {
        &Demographics::code,     &Demographics::group,     &Demographics::firstName,
        &Demographics::lastName, &Demographics::gender,    &Demographics::age,
        &Demographics::marital,  &Demographics::education, &Demographics::inpatient};
    return details;
}

QStringList finalScoreValues(const ScoreSheet& sheet)
{
    QStringList values;
    values.reserve(finalScoreColumns().size());
    for (QString Demographics::*detail : finalScoreDetails())
        values << sheet.person.*detail;
    values << QString::number(sheet.unanswered);
    for (const ScoreValue& v : sheet.stage(Stage::BRN))
        values << textOf(v);
    return values;
}

void appendFinalScores(const ScoreSheet& sheet, Utf8Row& row)
{
    char text[Decimal::kMaxTextSize];
    // The buffer is reused from cell to cell: a view into it holds only until the next
    // writeText().
    row.append(QByteArrayView(text, Decimal::fromInt(sheet.unanswered).writeText(text)));
    for (const ScoreValue& v : sheet.stage(Stage::BRN))
        row.append(v ? QByteArrayView(text, v->writeText(text)) : QByteArrayView());
}

FinalScoreRow finalScoreRow(const ScoreSheet& sheet)
{
    const QStringList& columns = finalScoreColumns();
    const QStringList values = finalScoreValues(sheet);
    FinalScoreRow row;
    // Pairs by index: a column added to the names needs its value at the same place in
    // finalScoreValues().
    for (int i = 0; i < columns.size(); ++i)
        row.append({columns[i], values[i]});
    return row;
}

} // namespace velor::scoring
