/*
 * Drives the scoring of one examinee: a selection loads the record into the sheet, the commands
 * then work on that sheet, and the final row is saved under the examinee's code. Single commands
 * and quick scoring share the same sheet, so results and notes build up in it from step to step.
 * The free functions do the parts that need no database.
 */
#include "scoring/scoring_session.h"

#include "registry/examinee_selection.h"
#include "storage/answer_encoding.h"

namespace velor {

void showUnanswered(const ScoreSheet& sheet, MessageSink& sink)
{
    if (sheet.unansweredList.isEmpty())
        return;
    sink.show(
        Message::waiting(Message::selfClosingCaption(),
                         QStringLiteral("شما به سوالات زير پاسخ نداده ايد") + kCrLf + kCrLf + sheet.unansweredList,
                         MessageIcon::Exclamation));
}

void countUnanswered(ScoreSheet& sheet)
{
    sheet.unansweredList.clear();
    sheet.unanswered = 0;
    for (int i = 0; i < answers::kItemCount; ++i) {
        if (sheet.answers[size_t(i)].isEmpty()) {
            // " 5  ": built in place, as batch scoring does this for every examinee.
            char16_t item[6] = {u' '};
            int length = 1;
            // Starts at the highest digit to avoid leading zeros. Item 107 gives 1, 0 and 7 for
            // divisors 100, 10 and 1, and with its three spaces fills the six characters exactly.
            for (int divisor = i + 1 >= 100 ? 100 : i + 1 >= 10 ? 10 : 1; divisor > 0; divisor /= 10)
                item[length++] = char16_t(u'0' + (i + 1) / divisor % 10);
            item[length++] = u' ';
            item[length++] = u' ';
            sheet.unansweredList.append(QStringView(item, length));
            ++sheet.unanswered;
        }
    }
}

void loadIntoSheet(ScoreSheet& sheet, const ExamineeRecord& record)
{
    // Notes and stages are left alone, unlike the notes in select(), so a sheet used again brings
    // them along.
    sheet.raw.fill(std::nullopt);
    sheet.answers = record.answers;
    sheet.person = record.person;
    countUnanswered(sheet);
}

void runAllCommands(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    // Each command runs whatever the one before it did: a refusal leaves its stage empty.
    scoring::keying(sheet, data);
    scoring::check(sheet, sink);
    scoring::initialBaseRates(sheet, data);
    scoring::disclosureFirst(sheet, data, sink);
    scoring::disclosureSecond(sheet, data, sink);
    scoring::anxietyDepression(sheet, data, sink);
    scoring::inpatient(sheet, data, sink);
    scoring::denialComplaint(sheet, data);
    scoring::desirabilityDebasement(sheet, data);
    scoring::finalBaseRates(sheet);
    scoring::warnIfNoPersonalityPattern(sheet, sink);
}

ScoringSession::ScoringSession(Database& main, const ScoringData& data, MessageSink& sink)
    : m_main(main), m_data(data), m_sink(sink)
{}

scoring::Enables ScoringSession::select(const QString& typed, bool quick)
{
    // Cleared even when the choice is then refused. Later commands only append notes, and the
    // verdict depends on all of them.
    sheet.notes.clear();
    const ExamineeChoice choice = chooseExaminee(m_main, typed);
    if (!choice) {
        m_selected = false;
        m_sink.show(*choice.refusal);
        return std::nullopt;
    }
    const std::optional<ExamineeRecord>& record = choice.record;
    m_selected = true;
    sheet.raw.fill(std::nullopt);
    sheet.answers = record->answers;
    // Otherwise the person is set after the box, so the sheet holds the previous details while the
    // box waits.
    if (quick)
        sheet.person = record->person;
    countUnanswered(sheet);
    showUnanswered(sheet, m_sink);
    sheet.person = record->person;
    return ScoringButton::Keying;
}

ProfileRecord ScoringSession::profile(bool* stored)
{
    // Comes first because its note enters the verdict of the record built next.
    scoring::warnIfNoPersonalityPattern(sheet, m_sink);
    ProfileRecord record = scoring::profileRecord(sheet);
    const bool ok = saveFinalScores(m_main, sheet.person.code, scoring::finalScoreRow(sheet));
    if (stored)
        *stored = ok;
    return record;
}

std::optional<ProfileRecord> ScoringSession::quickScore(const QString& code, bool* stored)
{
    if (!select(code, true))
        return std::nullopt;
    // Already ends with the personality pattern warning, so profile() is not called here; it would
    // add that note a second time.
    runAllCommands(sheet, m_data, m_sink);
    ProfileRecord record = scoring::profileRecord(sheet);
    // The row is saved whatever the verdict, and a failed save still returns the record.
    const bool ok = saveFinalScores(m_main, sheet.person.code, scoring::finalScoreRow(sheet));
    if (stored)
        *stored = ok;
    return record;
}

bool ScoringSession::saveDemographics()
{
    // The qualifier reaches the free function; the bare name would find this member instead.
    return velor::saveDemographics(m_main, sheet.person);
}

} // namespace velor
