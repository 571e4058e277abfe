#pragma once

#include "common/messages.h"
#include "scoring/score_sheet.h"
#include "storage/examinee_store.h"

#include <QString>
#include <array>

namespace velor {

// What the profile page receives from the scoring: final and raw values by scale position, the
// examinee's details, and the validity verdict.
struct ProfileRecord {
    QString code;
    std::array<QString, catalogue::kScaleCount> finalBR;
    std::array<QString, catalogue::kScaleCount> raw;
    // 0..9: code, name, age, marital status, gender, education, group, inpatient status, raw V, date.
    std::array<QString, 10> details;
    int unanswered = 0;
    QString verdict;
    QString notes; // only when the verdict is the invalid one
    QString rawX;  // the scoring window's X field, read by the interpretation
};

namespace verdicts {
inline const QString kValid = QStringLiteral("گزارش معتبر مي باشد");
inline const QString kValidityOne = QStringLiteral("نمره مقياس روايي يک مي باشد");
inline const QString kInvalid = QStringLiteral("گزارش نامعتبر مي باشد");
} // namespace verdicts

namespace scoring {

// The verdict the notes give.
QString verdictOf(const QString& notes);

// The first step of the profile command: when no personality pattern reaches 60, a warning and a note.
void warnIfNoPersonalityPattern(ScoreSheet& sheet, MessageSink& sink);
// What the profile page receives, with the verdict the notes give.
ProfileRecord profileRecord(const ScoreSheet& sheet);

// The nahaee row of the sheet: demographics, unanswered count and the 27 final base rates, all text.
FinalScoreRow finalScoreRow(const ScoreSheet& sheet);
// The same as two lists, for writing many rows.
const QStringList& finalScoreColumns();
QStringList finalScoreValues(const ScoreSheet& sheet);
// The details the row starts with, in column order (Code .. BESTARI).
const std::array<QString Demographics::*, 9>& finalScoreDetails();
// The rest of the row after those details (unanswered count and final base rates) as UTF-8.
void appendFinalScores(const ScoreSheet& sheet, Utf8Row& row);

} // namespace scoring
} // namespace velor
