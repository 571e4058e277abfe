#pragma once

#include "content/inventory_content.h"
#include "scoring/profile_step.h"
#include "scoring/scoring_data.h"
#include "scoring/scoring_session.h"
#include "storage/examinee_store.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace velor::testing {

inline const QStringList kProfileCodes = {"X", "Y", "Z", "1", "2A", "2B", "3", "4", "5", "6A", "6B", "7",  "8A", "8B",
                                          "S", "C", "P", "A", "H",  "N",  "D", "B", "T", "R",  "SS", "CC", "PP"};

// A scored protocol as the scoring hands it to the profile page: a mixed profile with a few scales
// elevated, an examinee with a Persian name, and the valid verdict.
inline ProfileRecord sampleProfileRecord(const QString& code = QStringLiteral("1402"))
{
    const int finals[27] = {72, 55, 64, 65, 90, 70, 80, 50, 45, 40, 35, 33, 87, 20,
                            60, 80, 50, 88, 62, 40, 77, 30, 15, 66, 58, 91, 45};
    ProfileRecord r;
    r.code = code;
    for (int k = 0; k < 27; ++k) {
        r.finalBR[size_t(k)] = QString::number(finals[k]);
        r.raw[size_t(k)] = QString::number(finals[k] / 5 + k % 4);
    }
    r.details = {code,
                 QStringLiteral("مريم احمدي"),
                 QStringLiteral("34"),
                 QStringLiteral("متأهل"),
                 QStringLiteral("زن"),
                 QStringLiteral("ليسانس"),
                 QStringLiteral("B"),
                 QStringLiteral("غير بستري"),
                 QStringLiteral("0"),
                 QStringLiteral("1403/02/11")};
    r.unanswered = 2;
    r.verdict = verdicts::kValid;
    r.rawX = QStringLiteral("96");
    return r;
}

// Gives a registered examinee a full set of answers drawn from `seed` and scores it as quick scoring
// does, storing its final scores; the profile record the scoring hands to the profile window.
inline std::optional<ProfileRecord> scoreWithAnswers(Database& main, const QString& code, unsigned seed)
{
    AnswerSet answers;
    unsigned state = seed * 2654435761u + 1;
    for (QString& answer : answers) {
        state = state * 1103515245u + 12345u;
        answer = (state >> 16) % 2 ? QStringLiteral("2") : QStringLiteral("1");
    }
    QString error;
    EXPECT_TRUE(storeAnswers(main, code, answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();
    static const ScoringData data = ScoringData::fromContent(InventoryContent::builtIn());
    RecordingSink sink;
    ScoringSession session(main, data, sink);
    bool stored = false;
    std::optional<ProfileRecord> record = session.quickScore(code, &stored);
    EXPECT_TRUE(record && stored) << code.toStdString();
    return record;
}

} // namespace velor::testing
