#include "scoring/scoring_session.h"

#include "storage/database.h"

#include <exception>

namespace velor {

namespace {

// One failing command must neither stop the later ones nor end the program.
template <typename F> void contained(F&& command)
{
    try {
        command();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

} // namespace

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
    for (int i = 0; i < 175; ++i) {
        if (sheet.answers[size_t(i)].isEmpty()) {
            sheet.unansweredList += u' ' + QString::number(i + 1) + QStringLiteral("  ");
            ++sheet.unanswered;
        }
    }
}

void loadIntoSheet(ScoreSheet& sheet, const ExamineeRecord& record)
{
    sheet.raw.fill(std::nullopt);
    sheet.answers = record.answers;
    sheet.person = record.person;
    countUnanswered(sheet);
}

void runAllCommands(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    contained([&] { scoring::keying(sheet, data); });
    contained([&] { scoring::check(sheet, sink); });
    contained([&] { scoring::initialBaseRates(sheet, data); });
    contained([&] { scoring::disclosureFirst(sheet, data, sink); });
    contained([&] { scoring::disclosureSecond(sheet, data, sink); });
    contained([&] { scoring::anxietyDepression(sheet, data, sink); });
    contained([&] { scoring::inpatient(sheet, data, sink); });
    contained([&] { scoring::denialComplaint(sheet, data); });
    contained([&] { scoring::desirabilityDebasement(sheet, data); });
    contained([&] { scoring::finalBaseRates(sheet); });
    contained([&] { scoring::warnIfNoPersonalityPattern(sheet, sink); });
}

ScoringSession::ScoringSession(Database& main, const ScoringData& data, MessageSink& sink)
    : m_main(main), m_data(data), m_sink(sink)
{}

scoring::Enables ScoringSession::select(const QString& code, bool quick)
{
    sheet.notes.clear();
    if (code.isEmpty()) {
        m_selected = false;
        m_sink.show(Message::selfClosing(QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد")));
        return std::nullopt;
    }
    const std::optional<ExamineeRecord> record = loadExaminee(m_main, code);
    if (!record) {
        m_selected = false;
        m_sink.show(Message::selfClosing(QStringLiteral("فردي با اين مشخصات وجود ندارد")));
        return std::nullopt;
    }
    m_selected = true;
    sheet.raw.fill(std::nullopt);
    sheet.answers = record->answers;
    if (quick)
        sheet.person = record->person;
    countUnanswered(sheet);
    showUnanswered(sheet, m_sink);
    sheet.person = record->person;
    return ScoringButton::Keying;
}

ProfileRecord ScoringSession::profile(bool* stored)
{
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
    runAllCommands(sheet, m_data, m_sink);
    ProfileRecord record = scoring::profileRecord(sheet);
    const bool ok = saveFinalScores(m_main, sheet.person.code, scoring::finalScoreRow(sheet));
    if (stored)
        *stored = ok;
    return record;
}

bool ScoringSession::saveDemographics()
{
    return velor::saveDemographics(m_main, sheet.person);
}

} // namespace velor
