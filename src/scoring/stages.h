#pragma once

#include "common/messages.h"
#include "scoring/score_sheet.h"
#include "scoring/scoring_data.h"

#include <optional>

namespace velor::scoring {

// Every command works on the sheet, shows its messages through the sink, and returns the button
// it enables (none when it stops early).
using Enables = std::optional<ScoringButton>;

// Raw scores of the 26 keyed scales and V from the answers; X is set to 0 until the check.
Enables keying(ScoreSheet& sheet, const ScoringData& data);
// Demographic checks, validity findings as notes, and raw X.
Enables check(ScoreSheet& sheet, MessageSink& sink);
// BRA: norms by gender, X by its conversion table, ceilings above the table limits.
Enables initialBaseRates(ScoreSheet& sheet, const ScoringData& data);
// BRx and BR12X: the two disclosure adjustments.
Enables disclosureFirst(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink);
Enables disclosureSecond(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink);
// BRad: lowers 2A, 2B, 8B, S and C when D (and A) are elevated.
Enables anxietyDepression(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink);
// BRI: raises SS, CC and PP for recent inpatients.
Enables inpatient(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink);
// BRdc: raises the highest of 4, 5 and 7.
Enables denialComplaint(ScoreSheet& sheet, const ScoringData& data);
// BRdd: moves S, C, A, H and D by the desirability/debasement amount.
Enables desirabilityDebasement(ScoreSheet& sheet, const ScoringData& data);
// BRN: BRdd brought to whole numbers, halves to even.
Enables finalBaseRates(ScoreSheet& sheet);

// The scale chosen by BRdc among 4, 5, 7 (as a position) for the given BRI values and gender.
int denialComplaintChoice(Decimal v4, Decimal v5, Decimal v7, const QString& gender);
// The BRdd amount for a Y - Z difference: quotient rounded half to even, kept within -10..10.
Decimal desirabilityDebasementAmount(Decimal difference, Decimal divisor);

} // namespace velor::scoring
