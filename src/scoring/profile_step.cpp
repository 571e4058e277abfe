#include "scoring/profile_step.h"

#include "common/blanks.h"

namespace velor::scoring {

namespace cat = catalogue;

QString verdictOf(const QString& notes)
{
    if (notes.isEmpty())
        return verdicts::kValid;
    if (trimBlanks(notes) == QStringLiteral("نمره مقياس روايي يک مي باشد.") + kCrLf)
        return verdicts::kValidityOne;
    return verdicts::kInvalid;
}

void warnIfNoPersonalityPattern(ScoreSheet& sheet, MessageSink& sink)
{
    const ScoreVector& finals = sheet.stage(Stage::BRN);
    bool anyPattern = false;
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
        for (const Scale& s : cat::scales())
            names << s.finalColumn;
        return names;
    }();
    return columns;
}

QStringList finalScoreValues(const ScoreSheet& sheet)
{
    const Demographics& p = sheet.person;
    QStringList values = {p.code, p.group,   p.firstName, p.lastName,  p.gender,
                          p.age,  p.marital, p.education, p.inpatient, QString::number(sheet.unanswered)};
    values.reserve(finalScoreColumns().size());
    for (const ScoreValue& v : sheet.stage(Stage::BRN))
        values << textOf(v);
    return values;
}

FinalScoreRow finalScoreRow(const ScoreSheet& sheet)
{
    const QStringList& columns = finalScoreColumns();
    const QStringList values = finalScoreValues(sheet);
    FinalScoreRow row;
    for (int i = 0; i < columns.size(); ++i)
        row.append({columns[i], values[i]});
    return row;
}

} // namespace velor::scoring
