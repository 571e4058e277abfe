#pragma once

#include "common/messages.h"
#include "scoring/profile_step.h"
#include "scoring/score_sheet.h"
#include "scoring/scoring_data.h"
#include "scoring/stages.h"

#include <optional>

namespace velor {

class Database;

// The scoring of one examinee at a time on the main database: the commands of the scoring
// window, in the order and with the messages the window shows. The window (or the command line)
// asks for the code and forwards each button to one method.
class ScoringSession {
public:
    ScoringSession(Database& main, const ScoringData& data, MessageSink& sink);

    ScoreSheet sheet;

    // Selects the examinee whose code is the typed text, its Persian digits made ASCII (empty when
    // the prompt was cancelled). Enables keying on success; on failure the sheet keeps showing the
    // previous scores. `quick`: the choice boxes are filled before the unanswered items are listed.
    scoring::Enables select(const QString& typed, bool quick = false);
    bool hasExaminee() const { return m_selected; }

    scoring::Enables keying() { return scoring::keying(sheet, m_data); }
    scoring::Enables check() { return scoring::check(sheet, m_sink); }
    scoring::Enables initialBaseRates() { return scoring::initialBaseRates(sheet, m_data); }
    scoring::Enables disclosureFirst() { return scoring::disclosureFirst(sheet, m_data, m_sink); }
    scoring::Enables disclosureSecond() { return scoring::disclosureSecond(sheet, m_data, m_sink); }
    scoring::Enables anxietyDepression() { return scoring::anxietyDepression(sheet, m_data, m_sink); }
    scoring::Enables inpatient() { return scoring::inpatient(sheet, m_data, m_sink); }
    scoring::Enables denialComplaint() { return scoring::denialComplaint(sheet, m_data); }
    scoring::Enables desirabilityDebasement() { return scoring::desirabilityDebasement(sheet, m_data); }
    scoring::Enables finalBaseRates() { return scoring::finalBaseRates(sheet); }

    // The profile command: warning and verdict, then the nahaee row stored for the code.
    // `stored` tells whether the row was written (the window goes on either way).
    ProfileRecord profile(bool* stored = nullptr);

    // Quick scoring: selection, then every command in order, each whatever the previous did.
    // Nullopt when the selection failed (its message has been shown).
    std::optional<ProfileRecord> quickScore(const QString& code, bool* stored = nullptr);

    // "ذخيره تغييرات": the demographic fields back to IDE.
    bool saveDemographics();

private:
    Database& m_main;
    const ScoringData& m_data;
    MessageSink& m_sink;
    bool m_selected = false;
};

// Selection on an already loaded record (for the command line's protocols that have no database row).
void loadIntoSheet(ScoreSheet& sheet, const ExamineeRecord& record);
// The list text (" 5   9  ") and count of the unanswered items of the sheet.
void countUnanswered(ScoreSheet& sheet);
// The box listing the unanswered items, when there are any; it waits for the user.
void showUnanswered(const ScoreSheet& sheet, MessageSink& sink);
// Runs the commands after the selection in quick-scoring order, up to the profile's warning.
void runAllCommands(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink);

} // namespace velor
