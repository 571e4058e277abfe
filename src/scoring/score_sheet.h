#pragma once

#include "common/decimal.h"
#include "common/scale_catalogue.h"
#include "storage/examinee.h"

#include <QString>
#include <array>
#include <optional>

namespace velor {

// An entry of a score vector: a number, or empty when not (yet) computed.
using ScoreValue = std::optional<Decimal>;
using ScoreVector = std::array<ScoreValue, catalogue::kScaleCount>;

// The eight base-rate stages, in the order they are computed.
enum class Stage { BRA, BRx, BR12X, BRad, BRI, BRdc, BRdd, BRN };
inline constexpr int kStageCount = 8;
QString stageName(Stage stage); // "BRA", "BRx", …

// The buttons of the scoring chain; each command says which one it enables.
enum class ScoringButton { Keying, Check, InitialBR, BRx, BR12X, BRad, BRi, BRdc, BRdd, FinalBR, Profile };

// The scoring window's working record for one examinee.
struct ScoreSheet {
    Demographics person;
    std::array<QString, 175> answers; // stored answer texts, items 1..175
    int unanswered = 0;
    QString unansweredList; // " 5   9  " …

    ScoreVector raw; // raw scores by scale position (X formed by the check)
    ScoreValue rawV; // the validity scale
    ScoreValue xSum; // the three intermediate values of X
    ScoreValue xF;
    ScoreValue xTotal;
    std::array<ScoreVector, kStageCount> stages;
    Decimal excess; // last excess of the anxiety/depression stage
    QString notes;  // validity notes, one line each, CR LF terminated

    ScoreVector& stage(Stage s) { return stages[size_t(s)]; }
    const ScoreVector& stage(Stage s) const { return stages[size_t(s)]; }
};

// A score value as the windows read it: empty or missing counts as 0.
inline Decimal numberOf(const ScoreValue& v)
{
    return v ? *v : Decimal();
}
// A score value as the windows show it: decimal text, or the empty text.
inline QString textOf(const ScoreValue& v)
{
    return v ? v->toString() : QString();
}

inline const QString kCrLf = QStringLiteral("\r\n");

} // namespace velor
